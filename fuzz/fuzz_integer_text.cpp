/*
 * Checks the integer parsers against each other on arbitrary bytes and aborts on a mismatch. The
 * input is first parsed as text, where the lenient and strict forms must agree with
 * parseIntegerText; then its first four bytes serve as a known value to print and parse back.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "IntegerText.h"

using namespace pravolix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = parseIntegerText(text);
    if (parsed) {
        if (parseIntegerText(std::to_string(*parsed)) != parsed) std::abort();
        if (lenientIntegerText(text, 7) != *parsed || strictIntegerText(text) != *parsed)
            std::abort();
    } else {
        // Two different fallbacks show that the result follows the argument and is not a fixed 7.
        if (lenientIntegerText(text, 7) != 7 || lenientIntegerText(text, 8) != 8) std::abort();
        try {
            strictIntegerText(text);
            std::abort();
        } catch (const std::runtime_error&) {
        }
    }
    if (size >= 4) {
        std::int32_t value = 0;
        std::memcpy(&value, data, 4);
        char hex[16];
        // Negative values print as their bit pattern: -1 becomes "$FFFFFFFF" and must parse back
        // to -1.
        std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(value));
        if (parseIntegerText(std::to_string(value)) != value || parseIntegerText(hex) != value)
            std::abort();
    }
    return 0;
}
