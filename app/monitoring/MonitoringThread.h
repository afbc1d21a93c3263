#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace pravolix {

// A thread with an event loop of its own, where monitoring sessions live.
// Commands reach it as queued work; a heartbeat timer on it tells whether its
// loop still turns, so a caller can see a hang without waiting on the thread.
class MonitoringThread {
public:
    explicit MonitoringThread(const QString& name = QStringLiteral("monitoring"));
    ~MonitoringThread();  // stop(2 s) if still running
    MonitoringThread(const MonitoringThread&) = delete;
    MonitoringThread& operator=(const MonitoringThread&) = delete;

    QThread* thread() const;                // for moveToThread
    QObject* context() const;               // an object living on the thread
    void post(std::function<void()> work);  // queued onto the thread, returns at once
    // True while the loop has turned within `maxAge` (a heartbeat timer on the thread).
    bool loopTurning(std::chrono::milliseconds maxAge) const;
    // Runs what is already queued, quits the loop and joins; false if it did not end within
    // `timeout`.
    bool stop(std::chrono::milliseconds timeout);

    static constexpr std::chrono::milliseconds kHeartbeat{100};

private:
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> context_;
    // Steady-clock milliseconds of the last heartbeat, written on the thread.
    std::shared_ptr<std::atomic<long long>> lastBeat_;
    bool stopped_ = false;
};

}  // namespace pravolix
