#pragma once

#include <string>

namespace pravolix {

// Where new data logs go: "" (the current folder) when files can be created
// there; otherwise `documentsFolder`, made when missing.
std::string dataLogFolder(const std::string& currentFolder, const std::string& documentsFolder);

// The log `fileName` in `folder` ("" for the current folder).
std::string dataLogPath(const std::string& folder, const std::string& fileName);

}  // namespace pravolix
