#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pravolix::ctl {

enum class Command { Help, Version, Status, Watch, Stop, Start, Runs };

struct Invocation {
    Command command = Command::Help;
    // watch: the serials to show (none: all); stop and start: the one serial.
    std::vector<std::string> serials;
    // watch --count N
    std::optional<std::uint64_t> count;
    // runs --days N: today and the N - 1 days before; --json: JSON lines.
    std::optional<int> days;
    bool json = false;
};

// The arguments after the program's name. Raises UsageError.
Invocation parseCommandLine(const std::vector<std::string>& arguments);

// --help's text.
std::string usageText();

}  // namespace pravolix::ctl
