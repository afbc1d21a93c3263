#pragma once

#include <QDateTime>
#include <chrono>
#include <optional>
#include <string>

namespace pravolix {

// When a station whose requests a person stopped is due a reminder: first
// `after` the stop (none when `after` is zero), then at most once an hour
// until the requests start again. Plain time arithmetic on the caller's
// clock; the station says it and sends the e-mail.
class StopReminder {
public:
    using Clock = std::chrono::steady_clock;
    using Time = Clock::time_point;

    static constexpr std::chrono::hours kRepeat{1};

    explicit StopReminder(std::chrono::minutes after = std::chrono::minutes(0)) : after_(after) {}

    // A new wait; one not yet reminded of counts from its stop.
    void setAfter(std::chrono::minutes after) { after_ = after; }
    // `who` stopped the requests at `at` (the wall clock, for the words) and
    // `now` (the steady clock, for the wait).
    void stopped(std::string who, QDateTime at, Time now);
    // The requests run again, or were stopped by no person: nothing is due.
    void cleared();
    void reminded(Time now) { lastReminder_ = now; }
    // A person's stop is on record.
    bool active() const { return stoppedSteady_.has_value(); }

    bool due(Time now) const;
    // How long from `now` until the next reminder; nothing while none will come.
    std::optional<std::chrono::milliseconds> dueIn(Time now) const;

    // "Monitoring of PV000001 stopped by alice at 14:02 and not started again"
    std::string text(const std::string& serial) const;
    const std::string& who() const { return who_; }
    const QDateTime& stoppedAt() const { return at_; }

private:
    std::optional<Time> dueAt() const;

    std::chrono::minutes after_;
    std::optional<Time> stoppedSteady_;
    std::optional<Time> lastReminder_;
    std::string who_;
    QDateTime at_;
};

}  // namespace pravolix
