/*
 * Turns the simulator's configuration text into a list of DeviceConfig and finds the folders it
 * works in. loadConfig() asks configPath() for the file and hands the stream to parseConfig(),
 * which starts a device at each section line and passes the key lines after it to setKey().
 * Parsing is lenient: unknown keys and unusable lines are skipped, and a bad number leaves the
 * field as it was. lockFolder() builds on the same path, so the two agree on where the
 * configuration lies.
 */
#include "SimConfig.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace pravolix::sim {

namespace {

// Blank text gives an empty string. Stripping '\r' lets files with CRLF line ends parse the same.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The match is case-sensitive, and an unknown name falls back to PumpDown.
Scenario scenarioNamed(const std::string& name) {
    static const std::map<std::string, Scenario> names = {
        {"pumpdown", Scenario::PumpDown}, {"steady", Scenario::Steady},
        {"warning", Scenario::Warning},   {"fault", Scenario::Fault},
        {"garbage", Scenario::Garbage},   {"crlf", Scenario::CrLf},
        {"file", Scenario::File},         {"runs", Scenario::Runs}};
    const auto found = names.find(name);
    return found == names.end() ? Scenario::PumpDown : found->second;
}

// The whole text must be a decimal number: "12" gives 12, while "12s" and an empty text give the
// fallback.
int integer(const std::string& text, int fallback) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == 0 ? static_cast<int>(value) : fallback;
}

// Numeric keys pass the field's current value as the fallback, so a bad number keeps the default
// or what an earlier line set; of repeated keys the last good one wins. pump_seconds takes whole
// numbers only, so "2.5" leaves 15. For openable, just the exact text "0" means no.
void setKey(DeviceConfig& device, const std::string& key, const std::string& value) {
    if (key == "description")
        device.description = value;
    else if (key == "serial")
        device.serial = value;
    else if (key == "openable")
        device.openable = value != "0";
    else if (key == "scenario")
        device.scenario = scenarioNamed(value);
    else if (key == "value")
        device.value = integer(value, device.value);
    else if (key == "after")
        device.after = integer(value, device.after);
    else if (key == "pump_seconds")
        device.pumpSeconds = integer(value, static_cast<int>(device.pumpSeconds));
    else if (key == "delay_ms")
        device.replyDelayMs = integer(value, device.replyDelayMs);
    else if (key == "silent_after")
        device.silentAfter = integer(value, device.silentAfter);
    else if (key == "silent_seconds")
        device.silentSeconds = integer(value, device.silentSeconds);
    else if (key == "unplug_after")
        device.unplugAfter = integer(value, device.unplugAfter);
    else if (key == "unplug_seconds")
        device.unplugSeconds = integer(value, device.unplugSeconds);
    else if (key == "appear_seconds")
        device.appearSeconds = integer(value, device.appearSeconds);
    else if (key == "hang_after")
        device.hangAfter = integer(value, device.hangAfter);
    else if (key == "hang_seconds")
        device.hangSeconds = integer(value, device.hangSeconds);
    else if (key == "value_file")
        device.valueFile = value;
    else if (key == "request_log")
        device.requestLog = value;
    else if (key == "runs")
        device.runs = value;
    else if (key == "run_seconds")
        device.runSeconds = integer(value, device.runSeconds);
    else if (key == "vent_seconds")
        device.ventSeconds = integer(value, device.ventSeconds);
    else if (key == "gap_seconds")
        device.gapSeconds = integer(value, device.gapSeconds);
}

std::string configPath() {
    if (const char* fromEnvironment = std::getenv("PRAVOLIX_SIM_CONFIG")) return fromEnvironment;
    Dl_info self{};
    // Asks the loader which file this function was loaded from, which gives the library's path and
    // not the program's.
    if (dladdr(reinterpret_cast<void*>(&loadConfig), &self) == 0 || !self.dli_fname) return {};
    std::string path = self.dli_fname;
    const auto slash = path.rfind('/');
    // The slash is kept, so "/opt/sim/lib.so" leads to "/opt/sim/ftd2xx-sim.conf". Without a slash
    // the name is relative to the working directory.
    path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return path + "ftd2xx-sim.conf";
}

}  // namespace

std::vector<DeviceConfig> parseConfig(std::istream& text) {
    std::vector<DeviceConfig> devices;
    std::string line;
    while (std::getline(text, line)) {
        // The comment is cut off before anything else, so a value cannot contain '#' or ';'.
        line = trimmed(line.substr(0, line.find_first_of("#;")));
        if (line.empty()) continue;
        if (line == "[device]") {
            devices.emplace_back();
            continue;
        }
        const auto equals = line.find('=');
        // Key lines ahead of the first section have no device to go to. A text without any section
        // gives an empty list, unlike a file that cannot be opened.
        if (equals == std::string::npos || devices.empty()) continue;
        // Splits at the first '=', so a value may contain more of them.
        setKey(devices.back(), trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
    }
    return devices;
}

std::string lockFolder() {
    // An empty variable counts as unset here.
    if (const char* folder = std::getenv("PRAVOLIX_SIM_LOCK_DIR"); folder && *folder) return folder;
    const std::string path = configPath();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return "/tmp";
    // A file directly under the root needs its own case, as cutting at position 0 would give an
    // empty folder.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<DeviceConfig> loadConfig() {
    std::ifstream file(configPath());
    if (!file) return {DeviceConfig{}};
    return parseConfig(file);
}

}  // namespace pravolix::sim
