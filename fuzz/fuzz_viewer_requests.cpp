// What a viewer sends the service: the bytes cut into lines by the service's
// framer, then each line decoded as a request. Properties: lines are the
// input's own lines, none over the limit, the same however the bytes arrive;
// the stream is refused exactly when a line is over the limit; a decoded
// request encodes to a line that decodes to the same request, and anything
// else raises BadViewerRequest and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "LineFramer.h"
#include "ViewerMessages.h"

namespace {

using pravolix::LineFramer;

struct Cut {
    std::vector<QByteArray> lines;
    bool overflowed = false;
};

Cut cut(const std::uint8_t* data, std::size_t size, std::size_t chunk) {
    LineFramer framer(pravolix::kMaxViewerLineBytes);
    Cut result;
    for (std::size_t at = 0; at < size && !result.overflowed; at += chunk) {
        const std::size_t take = size - at < chunk ? size - at : chunk;
        result.overflowed = !framer.append(reinterpret_cast<const char*>(data) + at, take);
        while (auto line = framer.next()) result.lines.push_back(*line);
    }
    if (framer.pending() >= static_cast<std::size_t>(pravolix::kMaxViewerLineBytes)) std::abort();
    return result;
}

void checkRequest(const QByteArray& line) {
    pravolix::ViewerRequest request;
    try {
        request = pravolix::decodeRequest(line);
    } catch (const pravolix::BadViewerRequest&) {
        return;
    }
    const pravolix::ViewerRequest back = pravolix::decodeRequest(pravolix::encodeRequest(request));
    if (back.op != request.op || back.serials != request.serials || back.serial != request.serial ||
        back.days != request.days || back.span.first != request.span.first ||
        back.span.last != request.span.last)
        std::abort();
    if (request.op == pravolix::ViewerRequest::Op::Days &&
        (request.span.last < request.span.first ||
         request.span.first.daysTo(request.span.last) >= pravolix::kMaxRunDays))
        std::abort();
    if (request.days < 1 || request.days > pravolix::kMaxRunDays) std::abort();
    const bool oneStation = request.op == pravolix::ViewerRequest::Op::History ||
                            request.op == pravolix::ViewerRequest::Op::Stop ||
                            request.op == pravolix::ViewerRequest::Op::Start ||
                            request.op == pravolix::ViewerRequest::Op::Days;
    if (oneStation && request.serial.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = 1 + data[0] % 64;
    ++data;
    --size;
    const Cut whole = cut(data, size, size == 0 ? 1 : size);
    const Cut pieces = cut(data, size, chunk);
    if (whole.lines != pieces.lines || whole.overflowed != pieces.overflowed) std::abort();

    // The lines are the input's, in order, each short enough.
    std::size_t at = 0;
    for (const QByteArray& line : whole.lines) {
        if (line.size() + 1 > pravolix::kMaxViewerLineBytes || line.contains('\n')) std::abort();
        if (at + line.size() >= size ||
            QByteArray(reinterpret_cast<const char*>(data) + at, line.size()) != line ||
            data[at + line.size()] != '\n')
            std::abort();
        at += line.size() + 1;
    }
    // Refused exactly when what follows the last line is a line over the limit.
    std::size_t rest = 0;
    while (at + rest < size && data[at + rest] != '\n') ++rest;
    const bool tooLong = at + rest < size
                             ? rest + 1 > pravolix::kMaxViewerLineBytes
                             : rest >= static_cast<std::size_t>(pravolix::kMaxViewerLineBytes);
    if (whole.overflowed != tooLong) std::abort();

    for (const QByteArray& line : whole.lines) checkRequest(line);
    return 0;
}
