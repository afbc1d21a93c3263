/*
 * Keeps a Qt timer in step with a switch and a period set separately; both setters end in `apply`,
 * so they may be called in either order.
 */
#include "PeriodicTimer.h"

#include <limits>

namespace pravolix {

PeriodicTimer::PeriodicTimer(const char* name, std::function<void()> onTick) {
    timer_.setObjectName(QString::fromLatin1(name));
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, std::move(onTick));
}

void PeriodicTimer::setPeriod(std::uint32_t milliseconds) {
    period_ = milliseconds;
    apply();
}

void PeriodicTimer::setEnabled(bool enabled) {
    enabled_ = enabled;
    apply();
}

void PeriodicTimer::apply() {
    const bool canFire =
        period_ > 0 && period_ <= static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    if (enabled_ && canFire) {
        // An unchanged period keeps the running beat: setting 500 again after 400 ms still fires
        // 100 ms later.
        if (!timer_.isActive() || timer_.interval() != static_cast<int>(period_))
            timer_.start(static_cast<int>(period_));
    } else {
        timer_.stop();
    }
}

}  // namespace pravolix
