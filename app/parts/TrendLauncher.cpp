#include "TrendLauncher.h"

#include <QWidget>

namespace pravolix {

TrendLauncher::TrendLauncher(Factory make, const Settings& settings, const SettingsStore& store,
                             std::shared_ptr<MessageBoxes> boxes)
    : loader_(std::move(make)), settings_(settings), store_(store), boxes_(std::move(boxes)) {}

void TrendLauncher::addReading(const TakenReading& reading) {
    if (TrendPart* made = part())
        made->addReading(reading);
    else
        live_.append(reading);
}

void TrendLauncher::warningLevelChanged() {
    if (TrendPart* made = part()) made->setWarningLevel(settings_.WLevel);
}

void TrendLauncher::showBeside(const QWidget* mainWindow) {
    const bool first = part() == nullptr;
    TrendPart& trend = loader_.part(store_, boxes_, live_);
    if (first) trend.setWarningLevel(settings_.WLevel);
    trend.showBeside(mainWindow);
}

void TrendLauncher::closeWindow() {
    if (part() && part()->widget()->isVisible()) part()->widget()->close();
}

const ReadingHistory& TrendLauncher::liveHistory() const {
    return part() ? part()->liveHistory() : live_;
}

}  // namespace pravolix
