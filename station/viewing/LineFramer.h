#pragma once

#include <QByteArray>
#include <cstddef>
#include <optional>

namespace pravolix {

// Cuts a byte stream into lines ended by "\n". A line longer than the limit
// (its newline included) spoils the stream: nothing more comes out, so a
// peer cannot make us hold more than the limit however it sends.
class LineFramer {
public:
    explicit LineFramer(std::size_t maxLineBytes) : max_(maxLineBytes) {}

    // False once the stream is spoiled.
    bool append(const char* data, std::size_t size);
    // The next whole line without its "\n", while there is one.
    std::optional<QByteArray> next();

    bool overflowed() const { return overflowed_; }
    std::size_t pending() const { return static_cast<std::size_t>(buffer_.size()) - start_; }

private:
    std::size_t max_;
    QByteArray buffer_;
    std::size_t start_ = 0;  // where the next line begins in buffer_
    bool overflowed_ = false;
};

}  // namespace pravolix
