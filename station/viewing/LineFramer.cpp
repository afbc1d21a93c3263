#include "LineFramer.h"

#include <cstring>

namespace pravolix {

bool LineFramer::append(const char* data, std::size_t size) {
    if (overflowed_) return false;
    // Drop what was taken before growing, so the buffer stays near one line.
    if (start_ > 0) {
        buffer_.remove(0, static_cast<qsizetype>(start_));
        start_ = 0;
    }
    buffer_.append(data, static_cast<qsizetype>(size));
    // Every line still to be taken must fit; a complete one too long spoils it as well.
    std::size_t from = 0;
    while (from < static_cast<std::size_t>(buffer_.size())) {
        const void* found = std::memchr(buffer_.constData() + from, '\n', buffer_.size() - from);
        const std::size_t end = found ? static_cast<const char*>(found) - buffer_.constData()
                                      : static_cast<std::size_t>(buffer_.size());
        const std::size_t length = end - from + (found ? 1 : 0);
        if (length > max_ || (!found && length >= max_)) {
            overflowed_ = true;
            buffer_.clear();
            start_ = 0;
            return false;
        }
        if (!found) break;
        from = end + 1;
    }
    return true;
}

std::optional<QByteArray> LineFramer::next() {
    if (overflowed_) return std::nullopt;
    const std::size_t size = static_cast<std::size_t>(buffer_.size());
    if (start_ >= size) return std::nullopt;
    const void* found = std::memchr(buffer_.constData() + start_, '\n', size - start_);
    if (!found) return std::nullopt;
    const std::size_t end = static_cast<const char*>(found) - buffer_.constData();
    QByteArray line =
        buffer_.mid(static_cast<qsizetype>(start_), static_cast<qsizetype>(end - start_));
    start_ = end + 1;
    return line;
}

}  // namespace pravolix
