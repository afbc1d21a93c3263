#pragma once

#include <string>
#include <string_view>

namespace pravolix {

// True when a file can be created in `folder` now (tried, not guessed from
// its mode bits, which do not hold for root or read-only mounts).
bool canCreateFilesIn(const std::string& folder);

// Where the settings file lives: beside the executable when `besideAllowed`
// and its folder can be written (a portable copy); otherwise, for an installed
// copy, Pravolix/Pravolix.INI in the user's configuration folder.
std::string settingsFilePath(std::string_view executablePath, const std::string& userConfigFolder,
                             bool besideAllowed);

}  // namespace pravolix
