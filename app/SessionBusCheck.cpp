#include "SessionBusCheck.h"

#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "SessionBusProbe.h"
#include "StatusNotices.h"
#include "ThreadEnd.h"

namespace pravolix {

namespace {

// An address nothing listens on: a client fails at once, as with no bus.
constexpr const char* kNoBusAddress = "unix:path=/nonexistent/pravolix-session-bus-off";

// How long the program's end waits for the asking thread.
constexpr std::chrono::milliseconds kStopWait{200};

}  // namespace

struct SessionBusCheck::State {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<std::string> problem;  // empty once the bus said hello
    QObject* context = nullptr;
};

SessionBusCheck::SessionBusCheck(std::chrono::milliseconds wait)
    : deadline_(std::chrono::steady_clock::now() + wait),
      state_(std::make_shared<State>()),
      thread_(std::make_unique<QThread>()) {
    thread_->setObjectName(QStringLiteral("session bus check"));
    state_->context = new QObject;
    state_->context->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, state_->context, &QObject::deleteLater);
    const int waitMs = static_cast<int>(wait.count());
    // Posted before the thread starts, which ThreadSanitizer sees as ordering
    // all made here before the thread: a queued call alone it does not see.
    QMetaObject::invokeMethod(
        state_->context,
        [state = state_, waitMs] {
            mail::probeSessionBus(
                state->context, waitMs,
                [state](const std::string& problem) {
                    const std::lock_guard lock(state->mutex);
                    state->problem = problem;
                    state->answered.notify_all();
                },
                true);
        },
        Qt::QueuedConnection);
    thread_->start();
}

SessionBusCheck::~SessionBusCheck() {
    thread_->quit();
    // A thread held inside the bus library is left to the process's end; the
    // probe's answer holds the state, not this object.
    (void)joinOrLetGo(thread_, kStopWait);
}

bool SessionBusCheck::silent() {
    std::unique_lock lock(state_->mutex);
    state_->answered.wait_until(lock, deadline_, [this] { return state_->problem.has_value(); });
    if (!state_->problem) return true;
    return *state_->problem == mail::kStoreDidNotAnswer;
}

void SessionBusCheck::leaveSilentBusAlone() {
    // Qt's bridge and the credential store read the bus address when they
    // first connect; the program decides this for itself and reads nothing.
    qputenv("DBUS_SESSION_BUS_ADDRESS", kNoBusAddress);
}

void SessionBusCheck::postNotice(StatusNotices& notices) {
    notices.post(StatusNotices::Kind::SessionBus,
                 QStringLiteral("The desktop's session bus does not answer: screen reader and "
                                "password store are off for this run"),
                 QStringLiteral("Session bus silent: no screen reader, no password store"));
}

}  // namespace pravolix
