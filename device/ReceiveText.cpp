#include "ReceiveText.h"

#include <algorithm>
#include <cstring>

namespace pravolix {

namespace {

// Cut lines are skipped by an offset; the dead front is moved out only when it is
// both large and at least as long as what is still held, so each byte moves O(1) times.
constexpr std::size_t kCompactAtLeast = 4096;

const char* findCarriageReturn(const char* from, std::size_t count) {
    return static_cast<const char*>(std::memchr(from, '\r', count));
}

}  // namespace

ReceiveText::ReceiveText(std::size_t cap) : cap_(std::max<std::size_t>(cap, 1)) {}

void ReceiveText::append(const void* bytes, std::size_t count) {
    if (count == 0) return;
    const char* incoming = static_cast<const char*>(bytes);

    if (discardingToLineEnd_) {
        const char* lineEnd = findCarriageReturn(incoming, count);
        if (!lineEnd) return;
        // The over-long line ends here and goes whole, its CR included.
        count -= static_cast<std::size_t>(lineEnd + 1 - incoming);
        incoming = lineEnd + 1;
        discardingToLineEnd_ = false;
        if (count == 0) return;
    }

    const std::size_t held = size();
    if (held + count <= cap_) {
        compact();
        text_.append(incoming, count);
        return;
    }

    // Over the cap: keep the longest tail that fits and begins a line. Such a tail
    // starts just after the first CR at or beyond the byte before the last cap_ bytes.
    const std::size_t searchFrom = held + count - cap_ - 1;
    if (searchFrom < held) {
        const char* heldBytes = text_.data() + start_;
        if (const char* lineEnd = findCarriageReturn(heldBytes + searchFrom, held - searchFrom)) {
            start_ += static_cast<std::size_t>(lineEnd + 1 - heldBytes);
            compact();
            text_.append(incoming, count);
            return;
        }
    }
    text_.clear();
    start_ = 0;
    const std::size_t incomingFrom = searchFrom > held ? searchFrom - held : 0;
    if (const char* lineEnd = findCarriageReturn(incoming + incomingFrom, count - incomingFrom)) {
        text_.append(lineEnd + 1, static_cast<std::size_t>(incoming + count - (lineEnd + 1)));
        return;
    }
    // No line starts within the last cap_ bytes: the line being received is longer
    // than the cap and is dropped up to its CR, still to come.
    discardingToLineEnd_ = true;
}

std::optional<std::string> ReceiveText::cutLine() {
    // A monitor that ends its lines with CR LF leaves the LF in front of the
    // next line, which would then never start with the reading prefix.
    while (start_ < text_.size() && text_[start_] == '\n') ++start_;
    const std::size_t held = size();
    if (held == 0) return std::nullopt;
    const char* lineStart = text_.data() + start_;
    const char* lineEnd = findCarriageReturn(lineStart, held);
    if (!lineEnd) return std::nullopt;
    const std::size_t length = static_cast<std::size_t>(lineEnd - lineStart);
    std::string line(lineStart, length);
    start_ += length + 1;
    if (start_ == text_.size()) {
        text_.clear();
        start_ = 0;
    }
    return line;
}

std::size_t ReceiveText::size() const { return text_.size() - start_; }

std::string_view ReceiveText::pending() const { return std::string_view(text_).substr(start_); }

void ReceiveText::compact() {
    if (start_ == text_.size()) {
        text_.clear();
        start_ = 0;
    } else if (start_ >= kCompactAtLeast && start_ >= size()) {
        text_.erase(0, start_);
        start_ = 0;
    }
}

}  // namespace pravolix
