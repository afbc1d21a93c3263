#pragma once

#include <optional>
#include <string>

namespace pravolix::service {

// Makes the place of the viewers' socket ready for a listen: a socket left
// there by a service that ended without closing it is removed. When the
// place cannot hold a socket, says why in a person's words ("the folder
// /run/pravolix does not exist") and touches nothing.
std::optional<std::string> readySocketPlace(const std::string& path);

// Why a listen at `path` failed, in a person's words, from what is there
// now; `fallback` when nothing there explains it.
std::string whySocketFailed(const std::string& path, const std::string& fallback);

}  // namespace pravolix::service
