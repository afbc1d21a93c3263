#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>

namespace pravolix {

// A timer that can be "on" with a period it cannot keep: a period of 0, or
// one above what a Qt timer takes, never fires (Qt would fire 0 at once).
class PeriodicTimer {
public:
    PeriodicTimer(const char* name, std::function<void()> onTick);

    // Precise unless told. A coarse timer may fire up to 5 % of its period
    // early or late, so that Qt can wake a thread once for all its timers.
    void setTimerType(Qt::TimerType type) { timer_.setTimerType(type); }

    void setPeriod(std::uint32_t milliseconds);
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    std::uint32_t period() const { return period_; }
    bool firing() const { return timer_.isActive(); }

private:
    void apply();

    QTimer timer_;
    std::uint32_t period_ = 0;
    bool enabled_ = false;
};

}  // namespace pravolix
