/*
 * Hosts one monitor's Station on its own thread and hands it every piece of outside work as a
 * closure. The constructor supplies the maker and the opening step. Stopping has two halves:
 * requestStop() passes on the close with the time its last send may take, waitStopped() waits for
 * the end.
 */
#include "StationThread.h"

#include "ProgramEnd.h"

namespace pravolix::service {

StationThread::StationThread(const std::string& serial, d2xx::Functions d2xx,
                             const ServiceConfig& config, StationClocks clocks,
                             std::shared_ptr<RepeatedFailures> failures,
                             std::function<void(bool opened)> opened)
    : serial_(serial), station_(QString::fromStdString("monitor " + serial)) {
    // The maker is mutable so that clocks and failures can be moved on into the Station. report_
    // is shared, so a thread that was let go still has a StationReport to write to.
    station_.make(
        [serial, d2xx, config, clocks = std::move(clocks), report = report_,
         failures = std::move(failures)]() mutable {
            return std::make_unique<Station>(serial, d2xx, config, std::move(clocks), report,
                                             std::move(failures));
        },
        [serial, config, opened = std::move(opened)](Station& station) {
            bool started = false;
            try {
                started = station.start();
            } catch (const std::exception& error) {
                // A throw while opening counts as not opened: started stays false, opened still
                // hears of it, and nothing is published.
                journal(Priority::Err, QString::fromStdString(serial + ": " + error.what()));
            }
            if (opened) opened(started);
            if (started) station.publish(config);
        });
}

StationThread::~StationThread() { requestStop(lastSendBudget(ProgramEnd::left())); }

void StationThread::reconfigure(const ServiceConfig& config) {
    station_.post([config](Station& station) { station.reconfigure(config); });
}

void StationThread::post(std::function<void(Station&)> work) { station_.post(std::move(work)); }

void StationThread::requestStop(std::chrono::milliseconds publisherBudget) {
    station_.end([publisherBudget](Station& station) { station.stop(publisherBudget); });
}

bool StationThread::waitStopped(std::chrono::milliseconds timeout) {
    return station_.stop(timeout);
}

bool StationThread::stop(std::chrono::milliseconds timeout) {
    requestStop(lastSendBudget(timeout));
    return waitStopped(timeout);
}

}  // namespace pravolix::service
