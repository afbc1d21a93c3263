#pragma once

#include <QUrl>
#include <functional>
#include <memory>
#include <string>

#include "MessageBoxes.h"
#include "MonitorSession.h"
#include "MqttPart.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "TrendLauncher.h"
#include "WarningSender.h"

class QWidget;

namespace pravolix {

// What the window takes from outside: the session's own environment (the
// D2XX table, the clocks, the log folder), which the window hands on as it
// is, plus where the settings live and the few platform services. Tests
// replace any of them.
struct MainFormEnvironment : MonitorSession::Environment {
    using WarningSenderFactory =
        std::function<std::unique_ptr<WarningSender>(const SettingsStore&)>;

    std::string iniPath;
    std::shared_ptr<MessageBoxes> boxes = std::make_shared<MessageBoxes>();
    std::function<void(const QUrl&)> openUrl;
    WarningSenderFactory makeWarningSender;
    std::function<void(QWidget* parent, const WarningRecipient& to, const SettingsStore&,
                       std::shared_ptr<MessageBoxes> boxes)>
        editMailServer;
    // Makes the Trend window when the Trend button is first pressed.
    TrendLauncher::Factory makeTrendPart;
    // Makes the plant network part when publishing or its dialog is first wanted.
    std::function<std::unique_ptr<MqttPart>()> makeMqttPart;
};

}  // namespace pravolix
