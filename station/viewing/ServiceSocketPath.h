#pragma once

#include <string>
#include <vector>

namespace pravolix {

// Where the station service listens: the Socket key of the first of
// `settingsFiles` that can be read and sets one, else the service's default.
std::string serviceSocketPath(const std::vector<std::string>& settingsFiles);

}  // namespace pravolix
