#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "D2XXUnit.h"

namespace pravolix {

struct MonitorEntry {
    std::string description;
    std::string serial;

    bool operator==(const MonitorEntry&) const = default;
};

// Installed by the package; grants the logged-in user access to PRAVOLIX bridges.
inline constexpr const char* kUdevRulePath = "/usr/lib/udev/rules.d/70-pravolix.rules";

// A bridge is a monitor when its description holds "PRAVOLIX" (case-sensitive).
bool isMonitorDescription(std::string_view description);

// The error raised when the system refuses the user access to a monitor.
std::string accessDeniedText(std::string_view serial);

// Finding, opening, closing and writing to one monitor through D2XXUnit.
class MonitorPort {
public:
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    // `sleep` defaults to a real sleep of the calling thread.
    explicit MonitorPort(D2XXUnit& unit, Sleep sleep = {});

    // Every attached device whose description holds "PRAVOLIX", in the
    // library's index order. A device whose description or serial query
    // fails is left out, so both columns always have the same rows; so is a
    // device whose serial holds a control character (corrupt EEPROM).
    std::vector<MonitorEntry> ListMonitors();

    // False when the monitor cannot be opened; raises accessDeniedText when the
    // system refuses the user access to it.
    bool OpenMonitor(std::string_view serial);
    void CloseMonitor();
    bool WriteUSB(std::string_view text);

    // Each character, a 2 ms pause after each, then CR with no pause.
    void SendCommand(std::string_view command);

    bool PortOpen() const { return portOpen_; }
    D2XXUnit& unit() { return unit_; }

private:
    D2XXUnit& unit_;
    Sleep sleep_;
    bool portOpen_ = false;
};

}  // namespace pravolix
