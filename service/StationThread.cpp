#include "StationThread.h"

namespace pravolix::service {

StationThread::StationThread(const std::string& serial, d2xx::Functions d2xx,
                             const ServiceConfig& config, StationClocks clocks,
                             std::shared_ptr<RepeatedFailures> failures,
                             std::function<void(bool opened)> opened)
    : serial_(serial), thread_(QString::fromStdString("monitor " + serial)) {
    thread_.post([this, d2xx, config, clocks = std::move(clocks), failures = std::move(failures),
                  opened = std::move(opened)]() mutable {
        station_ =
            new Station(serial_, d2xx, config, std::move(clocks), report_, std::move(failures));
        bool started = false;
        try {
            started = station_->start();
        } catch (const std::exception& error) {
            journal(Priority::Err, QString::fromStdString(serial_ + ": " + error.what()));
        }
        if (opened) opened(started);
        if (started) station_->publish(config);
    });
}

StationThread::~StationThread() { stop(std::chrono::milliseconds(2000)); }

void StationThread::reconfigure(const ServiceConfig& config) {
    thread_.post([this, config] {
        if (station_) station_->reconfigure(config);
    });
}

void StationThread::post(std::function<void(Station&)> work) {
    thread_.post([this, work = std::move(work)] {
        if (station_) work(*station_);
    });
}

void StationThread::requestStop(std::chrono::milliseconds publisherBudget) {
    if (stopping_) return;
    stopping_ = true;
    thread_.post([this, publisherBudget] {
        if (!station_) return;
        station_->stop(publisherBudget);
        delete station_;
        station_ = nullptr;
    });
}

bool StationThread::waitStopped(std::chrono::milliseconds timeout) { return thread_.stop(timeout); }

bool StationThread::stop(std::chrono::milliseconds timeout) {
    requestStop(timeout * 3 / 4);
    return waitStopped(timeout);
}

}  // namespace pravolix::service
