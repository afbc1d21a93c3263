/*
 * Parses whole numbers through one parser that has two wrappers for failure: one throws, the other
 * returns a fallback. Hex digits are taken as a 32-bit pattern and may come out negative, while
 * decimal digits must fit the signed range.
 */
#include "IntegerText.h"

#include <stdexcept>

namespace pravolix {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::int32_t> parseIntegerText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Empty or blank text, and a sign or prefix with no digits behind it, end here.
    if (i >= text.size()) return std::nullopt;

    if (hex) {
        std::uint64_t pattern = 0;
        int significant = 0;
        for (; i < text.size(); ++i) {
            const int digit = hexDigit(text[i]);
            if (digit < 0) return std::nullopt;
            // Leading zeros do not count, so "$00000000FF" is 255, while a ninth significant digit
            // is refused before the pattern outgrows 32 bits.
            if (significant > 0 || digit != 0) ++significant;
            if (significant > 8) return std::nullopt;
            pattern = pattern * 16 + static_cast<std::uint64_t>(digit);
        }
        auto value = static_cast<std::uint32_t>(pattern);
        // Unsigned negation wraps: "-$1" gives 0xFFFFFFFF, which is -1, the same as "$FFFFFFFF".
        if (negative) value = 0u - value;
        return static_cast<std::int32_t>(value);
    }

    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // 2147483648 has to pass here because -2147483648 is valid; without the minus it is
        // refused below. Stopping at once also keeps a long text from overflowing the 64-bit
        // magnitude.
        if (magnitude > 2147483648LL) return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string invalidIntegerMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid integer value";
}

std::int32_t strictIntegerText(std::string_view text) {
    if (const auto value = parseIntegerText(text)) return *value;
    throw std::runtime_error(invalidIntegerMessage(text));
}

std::int32_t lenientIntegerText(std::string_view text, std::int32_t fallback) {
    return parseIntegerText(text).value_or(fallback);
}

}  // namespace pravolix
