#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "ReadingConversion.h"
#include "ReceiveText.h"

using namespace pravolix;

namespace {

void checkReading(const std::string& line) {
    const auto reading = readingFromLine(line);
    if (!reading) return;
    if (reading->value < -99 || reading->value > 999) std::abort();
    if (reading->text != std::to_string(reading->value)) std::abort();
}

}  // namespace

// Input: the cap, then bytes fed in chunks whose sizes come from the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t cap = 1 + data[0] % 64;
    const std::string received(reinterpret_cast<const char*>(data + 1), size - 1);

    // Every whole line of what was received, so a line glued from two shows.
    std::set<std::string> wholeLines;
    for (std::size_t start = 0, end; (end = received.find('\r', start)) != std::string::npos;
         start = end + 1)
        wholeLines.insert(received.substr(start, end - start));

    ReceiveText bounded(cap);
    ReceiveText unbounded;
    std::string cutUnbounded;
    for (std::size_t at = 0; at < received.size();) {
        const std::size_t chunk = 1 + static_cast<unsigned char>(received[at]) % 17;
        const std::string piece = received.substr(at, chunk);
        at += piece.size();
        bounded.append(piece.data(), piece.size());
        unbounded.append(piece.data(), piece.size());
        if (bounded.size() > cap) std::abort();
        while (const auto line = bounded.cutLine()) {
            if (line->find('\r') != std::string::npos || !wholeLines.count(*line)) std::abort();
            checkReading(*line);
        }
        while (const auto line = unbounded.cutLine()) cutUnbounded += *line + '\r';
    }
    // Under no cap nothing is lost: the lines and the rest give back the input.
    if (cutUnbounded + std::string(unbounded.pending()) != received) std::abort();
    return 0;
}
