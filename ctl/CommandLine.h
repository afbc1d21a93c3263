#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "StationDays.h"

namespace pravolix::ctl {

enum class Command { Help, Version, Status, Watch, Stop, Start, Runs, History };

struct Invocation {
    Command command = Command::Help;
    // watch: the serials to show (none: all); stop and start: the one serial.
    std::vector<std::string> serials;
    // watch --count N
    std::optional<std::uint64_t> count;
    // runs, history --days N: today and the N - 1 days before; --json: JSON lines.
    std::optional<int> days;
    bool json = false;
    // history --from DATE [--to DATE]: local days, YYYY-MM-DD, both included.
    std::optional<std::string> from;
    std::optional<std::string> to;
};

// The arguments after the program's name. Raises UsageError.
Invocation parseCommandLine(const std::vector<std::string>& arguments);

// history's days: --from to --to (today when not given), else the last --days (1).
DaySpan historySpan(const Invocation& invocation, const QDate& today);

// --help's text.
std::string usageText();

}  // namespace pravolix::ctl
