#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "LiveGaps.h"
#include "TrendPart.h"

class QObject;

namespace pravolix {

class MonitorSession;

// Keeps the run's readings until the Trend window is first wanted, then
// makes it (the factory loads the module) with those readings and passes it
// every further one.
class TrendLauncher {
public:
    using Factory = std::function<std::unique_ptr<TrendPart>(
        const SettingsStore& store, std::shared_ptr<MessageBoxes> boxes, ReadingHistory& live)>;
    // The factory that loads the module file `path` and calls its entry point.
    static Factory fromModule(const QString& path);

    TrendLauncher(Factory make, const SettingsStore& store, std::shared_ptr<MessageBoxes> boxes);

    // Feeds the Trend from `session`: its readings, and the runs and link
    // troubles that break the line.
    void follow(MonitorSession& session, QObject* context);

    void addReading(const TakenReading& reading);
    void setWarningLevel(std::uint16_t level);
    // Empty for the process's current folder.
    void setLogFolder(const std::string& folder);
    // Makes the window on the first call; raises std::runtime_error when it
    // cannot be made, at every press.
    void showBeside(const QWidget* mainWindow);
    // Closes the window if it is open.
    void closeWindow();

    const ReadingHistory& liveHistory() const;
    // Null until the window has been made.
    TrendPart* part() const { return part_.get(); }

private:
    Factory make_;
    const SettingsStore& store_;
    std::shared_ptr<MessageBoxes> boxes_;
    ReadingHistory live_;
    LiveGaps gaps_;
    std::uint16_t warningLevel_ = 100;
    QString logFolder_;
    QString deviceSerial_;
    std::unique_ptr<TrendPart> part_;
};

}  // namespace pravolix
