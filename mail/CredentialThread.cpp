#include "CredentialThread.h"

#include <QMutex>

#include "ProgramEnd.h"
#include "ThreadInbox.h"

namespace pravolix::mail {

namespace {

// How long the program's end waits for a request in flight.
constexpr int kStopWaitMs = 1000;

}  // namespace

std::shared_ptr<CredentialThread> CredentialThread::shared() {
    static QMutex mutex;
    static std::weak_ptr<CredentialThread> current;
    const QMutexLocker lock(&mutex);
    std::shared_ptr<CredentialThread> thread = current.lock();
    if (!thread) {
        thread.reset(new CredentialThread);
        current = thread;
    }
    return thread;
}

CredentialThread::CredentialThread()
    : thread_(std::make_unique<QThread>()), context_(new ThreadInbox) {
    thread_->setObjectName(QStringLiteral("credentials"));
    context_->moveToThread(thread_.get());
    // Deleted on the thread as it ends, with the jobs and timers under it.
    QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater);
    thread_->start();
}

CredentialThread::~CredentialThread() {
    thread_->quit();
    if (thread_->wait(static_cast<unsigned long>(
            ProgramEnd::left(std::chrono::milliseconds(kStopWaitMs)).count())))
        return;
    // Stuck inside the store for good: destroying a running QThread would
    // abort the program, so the thread is left to the process's end.
    (void)thread_.release();
    ProgramEnd::letGo();
}

QObject* CredentialThread::context() const { return context_; }

void CredentialThread::post(std::function<void()> work) { context_->post(std::move(work)); }

}  // namespace pravolix::mail
