#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pravolix::ctl {

enum class Command { Help, Version, Status, Watch, Stop, Start };

struct Invocation {
    Command command = Command::Help;
    // watch: the serials to show (none: all); stop and start: the one serial.
    std::vector<std::string> serials;
    // watch --count N
    std::optional<std::uint64_t> count;
};

// The arguments after the program's name. Raises UsageError.
Invocation parseCommandLine(const std::vector<std::string>& arguments);

// --help's text.
std::string usageText();

}  // namespace pravolix::ctl
