#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace pravolix::service {

// syslog's numbers, which systemd reads from a "<N>" in front of each line.
enum class Priority { Err = 3, Warning = 4, Notice = 5, Info = 6 };

// One line per event on stderr, led by its priority as "<N>", which the
// journal takes for the line's priority (SyslogLevelPrefix, on by default).
// Each line is one write, so lines from several threads never mix.
void journal(Priority priority, const QString& text);

// A failure that may repeat at every reading gets a line at its 1st, 10th,
// 100th, ... time, each with the count, and one when it stops: a handful of
// lines however long it lasts. Thread-safe; `kind` groups the failures.
class RepeatedFailures {
public:
    explicit RepeatedFailures(Priority priority) : priority_(priority) {}

    void failed(const std::string& kind, const QString& text);
    // The kinds of failure `prefix` starts are over; each that failed says so with its count.
    void over(const std::string& prefix, const QString& what);
    std::uint64_t count(const std::string& kind) const;

private:
    Priority priority_;
    mutable std::mutex lock_;
    std::map<std::string, std::uint64_t> counts_;
};

}  // namespace pravolix::service
