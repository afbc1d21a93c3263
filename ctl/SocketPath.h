#pragma once

#include <string>

namespace pravolix::ctl {

// Where the service listens: `environment` ($PRAVOLIX_SOCKET) when set and
// not empty, else the Socket key of the service's settings file when it can
// be read, else the service's default.
std::string socketPath(const char* environment, const std::string& settingsFile);

}  // namespace pravolix::ctl
