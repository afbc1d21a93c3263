/*
 * Turns a settings text into a double in two steps: the loop checks the shape character by
 * character, then from_chars converts, and a text that fails either step gives nullopt.
 */
#include "DecimalText.h"

#include <charconv>

namespace pravolix {

std::optional<double> parseDecimalText(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // from_chars takes a leading minus but no plus, so the plus is dropped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    bool digit = false;
    int dots = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.')
            ++dots;
        else if (!(c == '-' && i == 0))
            return std::nullopt;
    }
    if (!digit || dots > 1) return std::nullopt;
    double value = 0;
    // from_chars reads the "C" locale's form whatever the program's locale.
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // A number beyond a double's range, such as 1 followed by 400 zeros, passes the shape check
    // and is refused here.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace pravolix
