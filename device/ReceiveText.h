#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pravolix {

// Bytes from the monitor not yet cut into lines. Bounded: past the cap,
// whole bytes are dropped from the front up to a line start, so no line is
// ever glued together from two.
class ReceiveText {
public:
    static constexpr std::size_t kDefaultCap = 1024 * 1024;

    explicit ReceiveText(std::size_t cap = kDefaultCap);

    void append(const void* bytes, std::size_t count);

    // Removes and returns the first CR-ended line (without its CR), if any.
    // Line feeds in front of a line are dropped; inside it they are kept.
    std::optional<std::string> cutLine();

    std::size_t size() const;
    std::string_view pending() const;

private:
    void compact();

    std::size_t cap_;
    std::string text_;
    std::size_t start_ = 0;
    bool discardingToLineEnd_ = false;
};

}  // namespace pravolix
