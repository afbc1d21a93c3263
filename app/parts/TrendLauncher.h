#pragma once

#include <QString>
#include <memory>
#include <string>

#include "LiveGaps.h"
#include "PartLoader.h"
#include "Settings.h"
#include "TrendPart.h"

class QObject;

namespace pravolix {

class SessionControl;

// Keeps the run's readings until the Trend window is first wanted, then
// makes it (the factory loads the module) with those readings and passes it
// every further one. The warning level is the settings' own.
class TrendLauncher {
public:
    using Loader =
        PartLoader<TrendPart, const SettingsStore&, std::shared_ptr<MessageBoxes>, ReadingHistory&>;
    using Factory = Loader::Factory;
    // The factory that loads the module file `path` and calls its entry point.
    static Factory fromModule(const QString& path) { return Loader::fromModule(path); }

    TrendLauncher(Factory make, const Settings& settings, const SettingsStore& store,
                  std::shared_ptr<MessageBoxes> boxes);

    // Feeds the Trend from the session's events: its readings, and the runs
    // and link troubles that break the line.
    void follow(SessionControl& session, QObject* context);

    void addReading(const TakenReading& reading);
    // The serial the Trend names and opens logs of.
    void setDeviceSerial(const QString& serial);
    // The station service the window is attached to; an empty path for none.
    void setStationService(const QString& socketPath, const std::vector<std::string>& serials);
    // The monitor stopped answering or was lost: the next reading follows a gap.
    void linkInterrupted() { gaps_.linkInterrupted(); }
    // The warning level in the settings has changed.
    void warningLevelChanged();
    // Empty for the process's current folder.
    void setLogFolder(const std::string& folder);
    // Makes the window on the first call; raises std::runtime_error when it
    // cannot be made, at every press.
    void showBeside(const QWidget* mainWindow);
    // Closes the window if it is open.
    void closeWindow();

    const ReadingHistory& liveHistory() const;
    // Null until the window has been made.
    TrendPart* part() const { return loader_.made(); }

private:
    Loader loader_;
    const Settings& settings_;
    const SettingsStore& store_;
    std::shared_ptr<MessageBoxes> boxes_;
    ReadingHistory live_;
    LiveGaps gaps_;
    QString logFolder_;
    QString deviceSerial_;
    QString serviceSocket_;
    std::vector<std::string> serviceSerials_;
};

}  // namespace pravolix
