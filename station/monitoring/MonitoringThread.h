#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QThread;
class QTimer;

namespace pravolix {

class ThreadInbox;

// A thread with an event loop of its own, where monitoring sessions live.
// Whatever the window does (a modal box, a long file read, a redraw), the
// requests, readings, log records and warnings go on here.
class MonitoringThread {
public:
    explicit MonitoringThread(const QString& name = QStringLiteral("monitoring"));
    // stop() within what is left of the stop limit if still running. A thread
    // that does not end is let go to the process's end rather than waited
    // for; what it runs later touches nothing of this object.
    ~MonitoringThread();
    MonitoringThread(const MonitoringThread&) = delete;
    MonitoringThread& operator=(const MonitoringThread&) = delete;

    QThread* thread() const;
    // An object living on the thread.
    QObject* context() const;
    // Queued onto the thread; returns at once. Work posted after stop() is dropped.
    void post(std::function<void()> work);
    // True while the loop has turned within `maxAge` (a heartbeat timer on the thread).
    bool loopTurning(std::chrono::milliseconds maxAge) const;
    // Runs what is already queued, quits the loop and joins; false if it did
    // not end within `timeout`.
    bool stop(std::chrono::milliseconds timeout);

    // On the same marks as coarse 100 ms timers, so they wake the thread together.
    static constexpr std::chrono::milliseconds kHeartbeat{100};

private:
    // Asks the loop to run what is queued and quit; once.
    void askStop();

    std::unique_ptr<QThread> thread_;
    std::unique_ptr<ThreadInbox> context_;  // lives on the thread; work is posted to it
    QTimer* heartbeat_;                     // a child of context_
    // Shared with the heartbeat, which may outlive this object on a thread let go.
    std::shared_ptr<std::atomic<std::int64_t>> lastBeatMs_;
    std::atomic<bool> stopped_{false};
};

}  // namespace pravolix
