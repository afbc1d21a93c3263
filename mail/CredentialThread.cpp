#include "CredentialThread.h"

#include <QMutex>

#include "ThreadEnd.h"
#include "ThreadInbox.h"

namespace pravolix::mail {

namespace {

// How long the program's end waits for a request in flight.
constexpr std::chrono::milliseconds kStopWait{1000};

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
    // A thread stuck inside the store for good is left to the process's end.
    (void)joinOrLetGo(thread_, kStopWait);
}

QObject* CredentialThread::context() const { return context_; }

void CredentialThread::post(std::function<void()> work) { context_->post(std::move(work)); }

}  // namespace pravolix::mail
