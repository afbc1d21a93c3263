/*
 * Holds back the Trend window until it is first asked for. Signals from the monitor session come
 * in through follow(); each reading goes to the window's part if there is one and to live_ before
 * that, with a flag from gaps_ saying whether the line breaks. The warning level, log folder and
 * serial number are kept here as well as passed on, so a part made late starts with the current
 * values.
 */
#include "TrendLauncher.h"

#include <QDir>
#include <QWidget>
#include <stdexcept>

#include "ModuleEntry.h"
#include "MonitorSession.h"

namespace pravolix {

// The returned factory holds its own copy of the path and touches the module only when it is
// called, so building the launcher loads nothing.
TrendLauncher::Factory TrendLauncher::fromModule(const QString& path) {
    return [path](const SettingsStore& store, std::shared_ptr<MessageBoxes> boxes,
                  ReadingHistory& live) {
        // The cast checks nothing: the exported function must have exactly the TrendPartEntry
        // signature, and a change to one has to be made in the other.
        auto entry =
            reinterpret_cast<TrendPartEntry>(moduleEntry(path, kTrendPartEntryName, "trend"));
        return std::unique_ptr<TrendPart>(entry(store, std::move(boxes), live));
    };
}

TrendLauncher::TrendLauncher(Factory make, const SettingsStore& store,
                             std::shared_ptr<MessageBoxes> boxes)
    : make_(std::move(make)), store_(store), boxes_(std::move(boxes)) {}

// The handlers capture this launcher by bare pointer, and the connections end with `session` or
// `context`. The launcher must therefore outlive whichever of the two goes first.
void TrendLauncher::follow(MonitorSession& session, QObject* context) {
    QObject::connect(&session, &MonitorSession::readingTaken, context,
                     [this](const TakenReading& reading) { addReading(reading); });
    QObject::connect(&session, &MonitorSession::connected, context, [this](const QString& serial) {
        deviceSerial_ = serial;
        if (part_) part_->setDeviceSerial(serial);
    });
    QObject::connect(&session, &MonitorSession::stateChanged, context,
                     [this, &session](MonitorState state) {
                         if (state == MonitorState::Monitoring)
                             gaps_.runStarted(session.timer1().period());
                     });
    QObject::connect(&session, &MonitorSession::linkChanged, context, [this](LinkState link) {
        if (link != LinkState::Answering) gaps_.linkInterrupted();
    });
}

void TrendLauncher::addReading(const TakenReading& reading) {
    // Asked once for every reading, with or without a window, so that breaks are also marked in
    // the readings gathered before it opens.
    const bool gapBefore = gaps_.before(reading.time.toMSecsSinceEpoch());
    if (part_)
        part_->addReading(reading, gapBefore);
    else
        live_.append(reading, gapBefore);
}

void TrendLauncher::setLogFolder(const std::string& folder) {
    // QDir takes an empty path as ".", so an empty folder becomes the absolute path of the current
    // one.
    logFolder_ = QDir(QString::fromStdString(folder)).absolutePath();
    if (part_) part_->setLogFolder(logFolder_);
}

void TrendLauncher::setWarningLevel(std::uint16_t level) {
    warningLevel_ = level;
    if (part_) part_->setWarningLevel(level);
}

void TrendLauncher::showBeside(const QWidget* mainWindow) {
    if (!part_) {
        if (!make_) throw std::runtime_error("The Trend window is not part of this program");
        // If the factory throws, part_ stays null and live_ goes on collecting, so the next press
        // tries again.
        part_ = make_(store_, boxes_, live_);
        part_->setWarningLevel(warningLevel_);
        part_->setLogFolder(logFolder_);
        part_->setDeviceSerial(deviceSerial_);
    }
    part_->showBeside(mainWindow);
}

void TrendLauncher::closeWindow() {
    if (part_ && part_->widget()->isVisible()) part_->widget()->close();
}

// The reference changes from live_ to the part's own history once the window is made, so fetch it
// afresh rather than keep it.
const ReadingHistory& TrendLauncher::liveHistory() const {
    return part_ ? part_->liveHistory() : live_;
}

}  // namespace pravolix
