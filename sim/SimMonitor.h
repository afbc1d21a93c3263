#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>

#include "PumpDownScript.h"
#include "SimConfig.h"

namespace pravolix::sim {

// One simulated monitor behind its bridge: takes command bytes, answers "V"
// and "R" after a short delay, and keeps the answers until they are read.
class SimMonitor {
public:
    using Clock = std::chrono::steady_clock;

    // `start`: the library's first call, from which appear_seconds counts.
    SimMonitor(DeviceConfig config, Clock::time_point start);

    const DeviceConfig& config() const { return config_; }
    bool isOpen = false;
    // Holds the device against other processes, as the vendor driver does;
    // false when another one holds it.
    bool claim(const std::string& lockFolder);
    void release();
    // False while pulled out; plugging back in happens here, when its time has come.
    bool attached();

    void receive(const std::uint8_t* bytes, std::size_t count);
    // Bytes whose time has come; later answers stay invisible until then.
    std::size_t bytesDue() const;
    std::size_t read(std::uint8_t* into, std::size_t most);
    // A request asked for the hang: the caller stops (outside any lock), for
    // good or for hang_seconds, after which it calls hangOver().
    bool hangs() const { return hanging_; }
    void hangOver() {
        hanging_ = false;
        hangOver_ = true;
    }

private:
    struct Reply {
        Clock::time_point due;
        std::string bytes;
    };

    void runCommand(const std::string& command);
    bool staysSilent();
    void unplug();
    void answer(std::string line);
    int nextReading();
    double secondsSinceFirstRequest();
    double pumpDownValue();
    std::string garbageLine();

    DeviceConfig config_;
    int lockFd_ = -1;
    std::string commandText_;
    std::deque<Reply> replies_;
    std::optional<Clock::time_point> firstRequest_;
    // runs: the pump-downs played from the first request.
    std::optional<PumpDownScript> script_;
    int readingsSent_ = 0;
    std::optional<Clock::time_point> silentSince_;
    bool silenceOver_ = false;
    std::optional<Clock::time_point> unpluggedUntil_;
    bool unplugOver_ = false;
    std::mt19937 random_{20240611};
    Clock::time_point appearsAt_;
    bool hanging_ = false;
    bool hangOver_ = false;
};

}  // namespace pravolix::sim
