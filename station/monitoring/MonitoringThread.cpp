#include "MonitoringThread.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include "ProgramEnd.h"
#include "SteadyMs.h"
#include "ThreadEnd.h"
#include "ThreadInbox.h"

namespace pravolix {

MonitoringThread::MonitoringThread(const QString& name)
    : thread_(std::make_unique<QThread>()),
      context_(std::make_unique<ThreadInbox>()),
      heartbeat_(new QTimer(context_.get())),
      lastBeatMs_(std::make_shared<std::atomic<std::int64_t>>(steadyMs())) {
    thread_->setObjectName(name);
    context_->setObjectName(name);
    heartbeat_->setInterval(static_cast<int>(kHeartbeat.count()));
    QObject::connect(heartbeat_, &QTimer::timeout, context_.get(), [beats = lastBeatMs_] {
        beats->store(steadyMs(), std::memory_order_relaxed);
    });
    // The thread's last act, for whoever joins it.
    QObject::connect(
        thread_.get(), &QThread::finished, context_.get(),
        [inbox = context_.get()] { inbox->handOver(); }, Qt::DirectConnection);
    context_->moveToThread(thread_.get());
    thread_->start();
    // The timer is started by its own thread.
    post([timer = heartbeat_] { timer->start(); });
}

MonitoringThread::~MonitoringThread() {
    // A stop already asked for has had its wait: waits do not add up.
    const auto wait = stopped_ ? std::chrono::milliseconds(0) : kStopLimit;
    askStop();
    if (joinOrLetGo(thread_, wait)) {
        context_->handOver();
        return;
    }
    // A thread stuck in a device call keeps its inbox, which it runs from.
    (void)context_.release();
}

QThread* MonitoringThread::thread() const { return thread_.get(); }

QObject* MonitoringThread::context() const { return context_.get(); }

void MonitoringThread::post(std::function<void()> work) {
    if (stopped_) return;
    context_->post(std::move(work));
}

bool MonitoringThread::loopTurning(std::chrono::milliseconds maxAge) const {
    if (!thread_->isRunning()) return false;
    return steadyMs() - lastBeatMs_->load(std::memory_order_relaxed) <= maxAge.count();
}

void MonitoringThread::askStop() {
    if (stopped_) return;
    stopped_ = true;
    // Work that holds the loop on purpose (a test's) looks at this.
    thread_->requestInterruption();
    context_->post([timer = heartbeat_] {
        timer->stop();
        QThread::currentThread()->quit();
    });
}

bool MonitoringThread::stop(std::chrono::milliseconds timeout) {
    askStop();
    if (!thread_->wait(QDeadlineTimer(timeout.count()))) return false;
    context_->handOver();
    return true;
}

}  // namespace pravolix
