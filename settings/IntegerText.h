#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pravolix {

// Blanks, optional sign, decimal digits or a hex prefix ($, x, X, 0x, 0X)
// with up to eight significant hex digits taken as a 32-bit pattern.
std::optional<std::int32_t> parseIntegerText(std::string_view text);

// Raises "'<text>' is not a valid integer value" when the text does not match.
std::int32_t strictIntegerText(std::string_view text);

std::int32_t lenientIntegerText(std::string_view text, std::int32_t fallback);

std::string invalidIntegerMessage(std::string_view text);

}  // namespace pravolix
