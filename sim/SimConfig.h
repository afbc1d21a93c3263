#pragma once

#include <istream>
#include <string>
#include <vector>

namespace pravolix::sim {

enum class Scenario { PumpDown, Steady, Warning, Fault, Garbage, CrLf, File, Runs };

// One simulated FTDI bridge. The defaults are the single monitor the
// simulator shows when no configuration file exists.
struct DeviceConfig {
    std::string description = "PRAVOLIX VM-1";
    std::string serial = "PV000001";
    bool openable = true;
    Scenario scenario = Scenario::PumpDown;
    int value = 50;           // steady: every reading
    int after = 70;           // warning, fault: readings before things go wrong
    double pumpSeconds = 15;  // time constant of the pump-down curve
    int replyDelayMs = 5;     // from the request's CR to the reply being readable
    // A monitor that goes quiet: no answer after this many readings (-1:
    // never), for silentSeconds (0: for good).
    int silentAfter = -1;
    int silentSeconds = 0;
    // A bridge pulled out after this many readings (-1: never): unlisted, its
    // handle dead, back after unplugSeconds.
    int unplugAfter = -1;
    int unplugSeconds = 5;
    // Plugged in this many seconds after the library's first call (0: from the start).
    int appearSeconds = 0;
    // The request after this many readings never returns (-1: never): a
    // driver call stuck for good.
    int hangAfter = -1;
    // How long that call hangs before it comes back (0: for good); it hangs once.
    int hangSeconds = 0;
    // file: each reading is the integer this file holds when it is asked for.
    std::string valueFile;
    // Each "R" appends its steady-clock time in nanoseconds here, one a line.
    std::string requestLog;
    // runs: the kinds of pump-down played in turn (names as PumpDownScript
    // knows them), how long each pumps, the vents between and a gap's silence.
    std::string runs = "normal";
    int runSeconds = 20 * 60;
    int ventSeconds = 3 * 60;
    int gapSeconds = 10 * 60;
};

// Reads "[device]" sections of key = value lines; '#' and ';' start comments.
std::vector<DeviceConfig> parseConfig(std::istream& text);

// PRAVOLIX_SIM_CONFIG when set, else ftd2xx-sim.conf beside this library.
// No file gives the one default monitor.
std::vector<DeviceConfig> loadConfig();

// Where the devices' lock files lie: PRAVOLIX_SIM_LOCK_DIR, else the
// configuration file's folder, so programs over one configuration share its
// devices, as programs on one PC share the real ones.
std::string lockFolder();

}  // namespace pravolix::sim
