/*
 * Chooses where new data logs go and builds their paths; an empty folder adds no slash, which
 * would otherwise point at the root directory.
 */
#include "DataLogFolder.h"

#include <QDir>

#include "SettingsLocation.h"

namespace pravolix {

std::string dataLogFolder(const std::string& currentFolder, const std::string& documentsFolder) {
    if (canCreateFilesIn(currentFolder)) return {};
    QDir().mkpath(QString::fromStdString(documentsFolder));
    return documentsFolder;
}

std::string dataLogPath(const std::string& folder, const std::string& fileName) {
    return folder.empty() ? fileName : folder + "/" + fileName;
}

}  // namespace pravolix
