/*
 * Turns one line from the monitor into a reading. readingFromLine lets through only lines that
 * start with the prefix and hands the remainder to convertReadingValue, which looks at three
 * characters at most and yields a number whatever they are, 0 when no digit is found. That cap
 * keeps the value within -99 to 999, so the sum cannot overflow an int.
 */
#include "ReadingConversion.h"

#include <string>

namespace pravolix {

namespace {

constexpr std::string_view kReadingPrefix = "mmHg:";
constexpr std::size_t kValueCharacters = 3;

// The base decides what counts as a digit: 'a' gives 10 in base 16 but -1 in base 10.
int digitValue(char character, int base) {
    int digit = -1;
    if (character >= '0' && character <= '9')
        digit = character - '0';
    else if (character >= 'a' && character <= 'f')
        digit = character - 'a' + 10;
    else if (character >= 'A' && character <= 'F')
        digit = character - 'A' + 10;
    return digit < base ? digit : -1;
}

}  // namespace

int convertReadingValue(std::string_view characters) {
    std::string_view text = characters.substr(0, kValueCharacters);
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos)
        text = text.substr(0, zero);

    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    int base = 10;
    // A marker uses up some of the three characters: "$1F" gives 31, while "0x1" has room for one
    // hex digit.
    if (at < text.size() && (text[at] == '$' || text[at] == 'x' || text[at] == 'X')) {
        base = 16;
        at += 1;
    } else if (at + 1 < text.size() && text[at] == '0' &&
               (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }

    int value = 0;
    bool anyDigit = false;
    for (; at < text.size(); ++at) {
        const int digit = digitValue(text[at], base);
        // The monitor's garbage still yields a number: what was read so far, unsigned.
        if (digit < 0) return value;
        value = value * base + digit;
        anyDigit = true;
    }
    return anyDigit && negative ? -value : value;
}

std::optional<Reading> readingFromLine(std::string_view line) {
    if (!line.starts_with(kReadingPrefix)) return std::nullopt;
    const int value = convertReadingValue(line.substr(kReadingPrefix.size()));
    return Reading{value, std::to_string(value)};
}

}  // namespace pravolix
