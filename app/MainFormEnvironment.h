#pragma once

#include <QDateTime>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>

#include "D2xxFunctions.h"
#include "MessageBoxes.h"
#include "MonitorPort.h"
#include "MqttPart.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "TrendLauncher.h"
#include "WarningSender.h"

class QWidget;

namespace pravolix {

// What the window takes from outside: the D2XX table, where its files live,
// and the few platform services. Tests replace any of them.
struct MainFormEnvironment {
    using WarningSenderFactory = std::function<std::unique_ptr<WarningSender>(
        const Settings&, const SettingsStore&, const std::string& deviceSerial)>;

    d2xx::Functions d2xx;
    std::string iniPath;
    // Folder of the data logs; empty for the process's current directory.
    std::string logDirectory;
    std::shared_ptr<MessageBoxes> boxes = std::make_shared<MessageBoxes>();
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    MonitorPort::Sleep sleep;
    std::function<void(const QUrl&)> openUrl;
    WarningSenderFactory makeWarningSender;
    std::function<void(QWidget* parent, const Settings&, const SettingsStore&,
                       const std::string& deviceSerial)>
        editMailServer;
    // Makes the Trend window when the Trend button is first pressed.
    TrendLauncher::Factory makeTrendPart;
    // Makes the plant network part when publishing or its dialog is first wanted.
    std::function<std::unique_ptr<MqttPart>()> makeMqttPart;
    char timeSeparator = ':';
};

}  // namespace pravolix
