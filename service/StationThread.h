#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "HostedObject.h"
#include "Station.h"

namespace pravolix::service {

// One monitor's monitoring thread and the Station that lives on it, as the
// service's thread holds them: commands go over by post(), the state comes
// back as a value (StationReport). Dropping it never waits beyond the stop
// limit: a thread stuck in a device call is let go, and what it runs when
// the call comes back finds no Station.
class StationThread {
public:
    // `opened` runs on the station's thread once the monitor was opened or
    // not; the Station is made there, so its timers live there.
    StationThread(const std::string& serial, d2xx::Functions d2xx, const ServiceConfig& config,
                  StationClocks clocks, std::shared_ptr<RepeatedFailures> failures,
                  std::function<void(bool opened)> opened);
    // Closes the station (its last send within what is left of the stop
    // limit) and ends its thread, or lets it go.
    ~StationThread();

    const std::string& serial() const { return serial_; }
    QString summary() const { return report_->summary(); }
    bool loopTurning(std::chrono::milliseconds maxAge) const {
        return station_.thread().loopTurning(maxAge);
    }
    void reconfigure(const ServiceConfig& config);
    // Runs `work` on the station's thread with its Station (tests).
    void post(std::function<void(Station&)> work);
    // Closes the station and ends its thread; false when it did not end within `timeout`.
    bool stop(std::chrono::milliseconds timeout);
    // Both halves of stop(): asks for the close now, waits later, so
    // several stations close side by side.
    void requestStop(std::chrono::milliseconds publisherBudget);
    bool waitStopped(std::chrono::milliseconds timeout);

private:
    std::string serial_;
    std::shared_ptr<StationReport> report_ = std::make_shared<StationReport>();
    HostedObject<Station> station_;
};

}  // namespace pravolix::service
