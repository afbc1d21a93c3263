/*
 * Appends pieces of JSON to a string the caller owns, with no intermediate document. Text is taken
 * as Latin-1 and comes out quoted, escaped and in UTF-8; numbers and times are written digit by
 * digit, without regard to locale. appendIsoTime() adds no quotes, so the caller supplies them.
 */
#include "JsonText.h"

#include <cstdlib>

namespace pravolix::mqtt::json {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// `value` in exactly `width` decimal digits, zero-filled.
void appendDigits(std::string& out, int value, int width) {
    // `width` may be at most 10. Digits are filled from the right, so 7 in width 3 gives "007",
    // and digits beyond the width are dropped.
    char digits[10];
    for (int at = width - 1; at >= 0; --at) {
        digits[at] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<std::size_t>(width));
}

}  // namespace

void appendLatin1String(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // A Latin-1 byte is its own code point, and those from 0x80 up take two bytes in
            // UTF-8: E9 becomes C3 (0xC0 | 3) and A9 (0x80 | 0x29).
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
            continue;
        }
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            out += c;
            continue;
        }
        out += '\\';
        switch (byte) {
            case '"':
            case '\\':
                out += c;
                break;
            case '\b':
                out += 'b';
                break;
            case '\f':
                out += 'f';
                break;
            case '\n':
                out += 'n';
                break;
            case '\r':
                out += 'r';
                break;
            case '\t':
                out += 't';
                break;
            default:
                out += "u00";
                out += kHexDigits[byte >> 4];
                out += kHexDigits[byte & 0xF];
        }
    }
    out += '"';
}

void appendInteger(std::string& out, int value) {
    // Through a wider type, so the lowest int has a positive counterpart.
    long long rest = value;
    if (rest < 0) {
        out += '-';
        rest = -rest;
    }
    char digits[20];
    int count = 0;
    // Runs at least once, so 0 still writes a digit. The digits land in reverse, 45 as '5' then
    // '4', and are read back from the end.
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    while (count > 0) out += digits[--count];
}

// All checks come before the first append, so a false return leaves `out` as it was.
bool appendIsoTime(std::string& out, const QDateTime& time) {
    if (!time.isValid()) return false;
    // The wall time the value holds is the time at its own offset; only
    // finding that offset may need the time zone rules.
    const QDate date = time.date();
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    // The year has exactly four digits in this form; appendDigits() would cut a longer one short
    // without notice.
    if (year < 1 || year > 9999) return false;
    const int offset = time.offsetFromUtc();
    // Keeps the hours of the offset within their two digits.
    if (std::abs(offset) >= 100 * 3600) return false;
    const int msOfDay = time.time().msecsSinceStartOfDay();
    appendDigits(out, year, 4);
    out += '-';
    appendDigits(out, month, 2);
    out += '-';
    appendDigits(out, day, 2);
    out += 'T';
    // 45,296,789 ms gives 12 hours, 754 % 60 = 34 minutes, 45,296 % 60 = 56 seconds and 789 ms:
    // 12:34:56.789.
    appendDigits(out, msOfDay / 3'600'000, 2);
    out += ':';
    appendDigits(out, msOfDay / 60'000 % 60, 2);
    out += ':';
    appendDigits(out, msOfDay / 1000 % 60, 2);
    out += '.';
    appendDigits(out, msOfDay % 1000, 3);
    if (offset == 0) {
        out += 'Z';
        return true;
    }
    // Seconds of an offset are not written, as QDateTime does not.
    const int magnitude = std::abs(offset);
    // The sign is written apart from the magnitude, so the divisions work on a positive number:
    // -12600 s gives "-03:30".
    out += offset > 0 ? '+' : '-';
    appendDigits(out, magnitude / 3600, 2);
    out += ':';
    appendDigits(out, magnitude / 60 % 60, 2);
    return true;
}

}  // namespace pravolix::mqtt::json
