#include "MonitoringThread.h"

#include <QMetaObject>
#include <QTimer>

namespace pravolix {
namespace {

long long steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

MonitoringThread::MonitoringThread(const QString& name)
    : thread_(std::make_unique<QThread>()),
      context_(std::make_unique<QObject>()),
      lastBeat_(std::make_shared<std::atomic<long long>>(steadyMs())) {
    thread_->setObjectName(name);
    context_->moveToThread(thread_.get());
    thread_->start();
    // The heartbeat is made on the thread, so it lives and dies there.
    post([context = context_.get(), beat = lastBeat_] {
        auto* heartbeat = new QTimer(context);
        heartbeat->setInterval(kHeartbeat);
        QObject::connect(heartbeat, &QTimer::timeout, context, [beat] { *beat = steadyMs(); });
        heartbeat->start();
        *beat = steadyMs();
    });
}

MonitoringThread::~MonitoringThread() {
    if (!stopped_ && !stop(std::chrono::milliseconds(2000))) {
        // A thread stuck in a call cannot be joined; leaking it beats a crash
        // in QThread's destructor at the program's end.
        (void)thread_.release();
        (void)context_.release();
    }
}

QThread* MonitoringThread::thread() const { return thread_.get(); }

QObject* MonitoringThread::context() const { return context_.get(); }

void MonitoringThread::post(std::function<void()> work) {
    QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

bool MonitoringThread::loopTurning(std::chrono::milliseconds maxAge) const {
    return steadyMs() - lastBeat_->load() <= maxAge.count();
}

bool MonitoringThread::stop(std::chrono::milliseconds timeout) {
    if (stopped_) return true;
    // Queued behind what waits already, so that runs first; the context's
    // children (the heartbeat, what work made there) go with it, on the thread.
    post([this] {
        for (QObject* child : context_->children()) delete child;
        thread_->quit();
    });
    if (!thread_->wait(QDeadlineTimer(timeout.count()))) return false;
    stopped_ = true;
    return true;
}

}  // namespace pravolix
