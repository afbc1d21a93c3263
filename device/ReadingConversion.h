#pragma once

#include <optional>
#include <string_view>

#include "Reading.h"

namespace pravolix {

// The forgiving conversion of the (at most three) characters after "mmHg:".
int convertReadingValue(std::string_view characters);

// A reading when `line` starts with "mmHg:" (case-sensitive), else nullopt.
std::optional<Reading> readingFromLine(std::string_view line);

}  // namespace pravolix
