/*
 * Works out when the next reminder falls due from the time of the stop, the wait and the last
 * reminder. `stopped` starts the count, `reminded` moves it on and `cleared` ends it.
 */
#include "StopReminder.h"

namespace pravolix {

void StopReminder::stopped(std::string who, QDateTime at, Time now) {
    who_ = std::move(who);
    at_ = std::move(at);
    stoppedSteady_ = now;
    lastReminder_.reset();
}

void StopReminder::cleared() {
    stoppedSteady_.reset();
    lastReminder_.reset();
}

std::optional<StopReminder::Time> StopReminder::dueAt() const {
    if (!stoppedSteady_ || after_.count() <= 0) return std::nullopt;
    // With a 30 minute wait, a stop at 14:00 is due at 14:30; reminded at 14:32, next at 15:32.
    if (lastReminder_) return *lastReminder_ + kRepeat;
    return *stoppedSteady_ + after_;
}

bool StopReminder::due(Time now) const {
    const auto at = dueAt();
    return at && now >= *at;
}

std::optional<std::chrono::milliseconds> StopReminder::dueIn(Time now) const {
    const auto at = dueAt();
    if (!at) return std::nullopt;
    if (now >= *at) return std::chrono::milliseconds(0);
    // Rounded up, 1.2 ms to 2, so a timer set to this does not fire before the reminder is due.
    return std::chrono::ceil<std::chrono::milliseconds>(*at - now);
}

std::string StopReminder::text(const std::string& serial) const {
    return "Monitoring of " + serial + " stopped by " + who_ + " at " +
           at_.toString(QStringLiteral("HH:mm")).toStdString() + " and not started again";
}

}  // namespace pravolix
