/*
 * Chooses between a settings file beside the executable and one in the user's configuration folder
 * by trying to create a file in the first place.
 */
#include "SettingsLocation.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include "SettingsStore.h"

namespace pravolix {

bool canCreateFilesIn(const std::string& folder) {
    QTemporaryFile probe(QString::fromStdString(folder) + QStringLiteral("/.pravolix-XXXXXX"));
    // QTemporaryFile deletes its file when destroyed, so the probe is gone on return.
    return probe.open();
}

std::string settingsFilePath(std::string_view executablePath, const std::string& userConfigFolder,
                             bool besideAllowed) {
    const QString executable =
        QString::fromUtf8(executablePath.data(), static_cast<qsizetype>(executablePath.size()));
    if (besideAllowed && canCreateFilesIn(QFileInfo(executable).absolutePath().toStdString()))
        return SettingsStore::iniPathFor(executablePath);
    return userConfigFolder + "/Pravolix/Pravolix.INI";
}

}  // namespace pravolix
