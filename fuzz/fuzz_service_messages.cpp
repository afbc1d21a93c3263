// What a viewer (the window, pravolixctl) reads from the station service:
// each line decoded as the service's message. Properties: anything that is
// not a message raises BadViewerMessage and nothing else; a decoded message
// encodes to a line that decodes and encodes again to the very same line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "LineFramer.h"
#include "ViewerMessages.h"

namespace {

using pravolix::ServiceMessage;

// Picks the encoder by message type and passes it just the fields that type carries.
QByteArray encode(const ServiceMessage& message) {
    using Type = ServiceMessage::Type;
    switch (message.type) {
        case Type::Hello:
            return pravolix::encodeHello(message.version, message.user);
        case Type::Refused:
            return pravolix::encodeRefusal();
        case Type::Busy:
            return pravolix::encodeBusy(message.viewers, message.message);
        case Type::Error:
            return pravolix::encodeError(message.message);
        case Type::Status:
            return pravolix::encodeStatus(message.stations);
        case Type::Reading:
            return pravolix::encodeReading(message.reading);
        case Type::Station:
            return pravolix::encodeStationLine(message.station);
        case Type::History:
            return pravolix::encodeHistory(message.serial, message.readings);
        case Type::HistoryEnd:
            return pravolix::encodeHistoryEnd(message.serial);
        case Type::Done:
            return pravolix::encodeDone(message.op, message.serial);
        case Type::Run:
            // run.json goes in as it stands, not as a quoted string, so it has to be JSON text
            // already; the closing brace and the newline are added by hand.
            return R"({"type":"run","run":)" + message.run.json + "}\n";
        case Type::RunsEnd:
            return pravolix::encodeRunsEnd();
        case Type::Days: {
            // The encoder takes a range of a ReadingHistory, so the entries are replayed into one
            // in order; 0 to size() covers them all.
            pravolix::ReadingHistory history;
            for (const auto& entry : message.entries)
                history.append(entry.position, entry.value, entry.state, entry.gapBefore);
            return pravolix::encodeDaysReadings(message.serial, history, 0, history.size());
        }
        case Type::Day:
            return pravolix::encodeDayNote(message.serial, message.day);
        case Type::DaysEnd:
            return pravolix::encodeDaysEnd(message.serial);
    }
    // Reached only when type holds none of the values above; with no default label, a compiler can
    // warn about a new one left out.
    std::abort();
}

// The input line is not compared with its encoding, since two spellings may decode alike; the
// first encoding is the reference for the second.
void check(const QByteArray& line) {
    ServiceMessage message;
    try {
        message = pravolix::decodeServiceMessage(line);
    } catch (const pravolix::BadViewerMessage&) {
        return;
    }
    const QByteArray once = encode(message);
    if (!once.endsWith('\n') || once.count('\n') != 1) std::abort();
    // This decode stands outside the try, so a refusal of the encoder's own line escapes and ends
    // the run.
    const QByteArray twice = encode(pravolix::decodeServiceMessage(once));
    if (twice != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pravolix::LineFramer framer(1 << 20);
    framer.append(reinterpret_cast<const char*>(data), size);
    // Ends the last line: the input "ab" would otherwise stay pending and not be decoded.
    framer.append("\n", 1);
    while (auto line = framer.next()) check(*line);
    return 0;
}
