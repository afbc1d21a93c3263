#pragma once

#include <optional>
#include <string_view>

namespace pravolix {

// A decimal number as a person types it in the settings file: optional
// blanks, an optional sign, digits with at most one '.' ("1.2", "3", "0.5");
// no exponent, no comma, nothing after it. Read the same in every locale.
std::optional<double> parseDecimalText(std::string_view text);

}  // namespace pravolix
