/*
 * Stands between the session and a Trend part that may not have been made yet. Until it is made,
 * readings collect in live_ and the serial, folder and service in members; afterwards each is
 * passed straight on. showBeside() makes the part and hands over what was kept.
 */
#include "TrendLauncher.h"

#include <QDir>
#include <QWidget>

#include "SessionControl.h"

namespace pravolix {

TrendLauncher::TrendLauncher(Factory make, const Settings& settings, const SettingsStore& store,
                             std::shared_ptr<MessageBoxes> boxes)
    : loader_(std::move(make)), settings_(settings), store_(store), boxes_(std::move(boxes)) {}

// The lambdas hold `this`, and the connections end only with the session or `context`, so the
// launcher must outlive one of the two.
void TrendLauncher::follow(SessionControl& session, QObject* context) {
    QObject::connect(&session, &SessionControl::readingTaken, context,
                     [this](const TakenReading& reading) { addReading(reading); });
    QObject::connect(&session, &SessionControl::connected, context,
                     [this](const QString& serial) { setDeviceSerial(serial); });
    QObject::connect(&session, &SessionControl::stateChanged, context,
                     [this, &session](MonitorState state) {
                         if (state == MonitorState::Monitoring)
                             gaps_.runStarted(session.requestInterval());
                     });
    QObject::connect(&session, &SessionControl::linkChanged, context, [this](LinkState link) {
        if (link != LinkState::Answering) linkInterrupted();
    });
}

void TrendLauncher::setDeviceSerial(const QString& serial) {
    deviceSerial_ = serial;
    if (part()) part()->setDeviceSerial(serial);
}

void TrendLauncher::setStationService(const QString& socketPath,
                                     const std::vector<std::string>& serials) {
    serviceSocket_ = socketPath;
    serviceSerials_ = serials;
    if (part()) part()->setStationService(socketPath, serials);
}

void TrendLauncher::addReading(const TakenReading& reading) {
    // Asked for every reading whichever way it goes, so gaps are judged alike before and after the
    // part is made.
    const bool gapBefore = gaps_.before(reading.time.toMSecsSinceEpoch());
    if (TrendPart* made = part())
        made->addReading(reading, gapBefore);
    else
        live_.append(reading, gapBefore);
}

void TrendLauncher::setLogFolder(const std::string& folder) {
    // A relative folder is fixed here against the current folder, so a later change of that folder
    // does not move it.
    logFolder_ = QDir(QString::fromStdString(folder)).absolutePath();
    if (part()) part()->setLogFolder(logFolder_);
}

void TrendLauncher::warningLevelChanged() {
    if (TrendPart* made = part()) made->setWarningLevel(settings_.WLevel);
}

void TrendLauncher::showBeside(const QWidget* mainWindow) {
    // Must be read before loader_.part(), after which part() is no longer null. If making the part
    // throws, it stays null and the next press starts afresh, with the readings still collecting.
    const bool first = part() == nullptr;
    TrendPart& trend = loader_.part(store_, boxes_, live_);
    if (first) {
        // The setters could only store these values while there was no part, so they are replayed
        // once; later changes reach the part directly.
        trend.setWarningLevel(settings_.WLevel);
        trend.setLogFolder(logFolder_);
        trend.setDeviceSerial(deviceSerial_);
        trend.setStationService(serviceSocket_, serviceSerials_);
    }
    trend.showBeside(mainWindow);
}

void TrendLauncher::closeWindow() {
    if (part() && part()->widget()->isVisible()) part()->widget()->close();
}

const ReadingHistory& TrendLauncher::liveHistory() const {
    // Once the part is made, addReading() no longer fills live_, so the part's own history is the
    // one that goes on.
    return part() ? part()->liveHistory() : live_;
}

}  // namespace pravolix
