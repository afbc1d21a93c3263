#include "TrendLauncher.h"

#include <QWidget>
#include <stdexcept>

#include "ModuleEntry.h"

namespace pravolix {

TrendLauncher::Factory TrendLauncher::fromModule(const QString& path) {
    return [path](const SettingsStore& store, std::shared_ptr<MessageBoxes> boxes,
                  ReadingHistory& live) {
        auto entry =
            reinterpret_cast<TrendPartEntry>(moduleEntry(path, kTrendPartEntryName, "trend"));
        return std::unique_ptr<TrendPart>(entry(store, std::move(boxes), live));
    };
}

TrendLauncher::TrendLauncher(Factory make, const SettingsStore& store,
                             std::shared_ptr<MessageBoxes> boxes)
    : make_(std::move(make)), store_(store), boxes_(std::move(boxes)) {}

void TrendLauncher::addReading(const TakenReading& reading) {
    if (part_)
        part_->addReading(reading);
    else
        live_.append(reading);
}

void TrendLauncher::setWarningLevel(std::uint16_t level) {
    warningLevel_ = level;
    if (part_) part_->setWarningLevel(level);
}

void TrendLauncher::showBeside(const QWidget* mainWindow) {
    if (!part_) {
        if (!make_) throw std::runtime_error("The Trend window is not part of this program");
        part_ = make_(store_, boxes_, live_);
        part_->setWarningLevel(warningLevel_);
    }
    part_->showBeside(mainWindow);
}

void TrendLauncher::closeWindow() {
    if (part_ && part_->widget()->isVisible()) part_->widget()->close();
}

const ReadingHistory& TrendLauncher::liveHistory() const {
    return part_ ? part_->liveHistory() : live_;
}

}  // namespace pravolix
