#include "PasswordStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QMutex>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "CredentialThread.h"
#include "SessionBusProbe.h"
#include "ThreadInbox.h"

namespace pravolix::mail {

namespace {

// The store's and the bus's texts keep their characters.
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// What a request brings back from the credential thread.
struct Answer {
    QKeychain::Error error = QKeychain::NoError;
    std::string problem;
    QString text;
};

// On the credential thread: the bus first, then the store. `makeJob` is
// only called once the bus has answered; `answered` runs exactly once unless
// the store itself never finishes.
void ask(QObject* context, int waitMs, std::function<QKeychain::Job*()> makeJob,
         std::function<void(const Answer&)> answered) {
    probeSessionBus(context, waitMs, [=](const std::string& busProblem) {
        if (!busProblem.empty()) {
            answered({QKeychain::NoBackendAvailable, busProblem, {}});
            return;
        }
        QKeychain::Job* job = makeJob();
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, context, [job, answered] {
            const auto* read = qobject_cast<const QKeychain::ReadPasswordJob*>(job);
            answered({job->error(), utf8(job->errorString()), read ? read->textData() : QString()});
        });
        job->start();
    });
}

}  // namespace

class ReadWaiter;

struct PasswordStore::State {
    // Called with the mutex held: every wait in progress ends.
    void wakeWaiters();

    // Given up for this run; a late answer is still taken when it comes.
    void giveUp() {
        const QMutexLocker lock(&mutex);
        if (!readDone) {
            readDone = true;
            reachable = false;
            problem = kStoreDidNotAnswer;
        }
        wakeWaiters();
    }

    void takeRead(const Answer& answer) {
        const QMutexLocker lock(&mutex);
        if (answer.error == QKeychain::NoError) {
            // A password typed while the store was silent stays in force.
            if (!typedThisRun) password = answer.text.toUtf8().toStdString();
            reachable = true;
        } else if (answer.error == QKeychain::EntryNotFound) {
            reachable = true;
        } else {
            reachable = false;
            problem = answer.problem;
        }
        reading = false;
        readDone = true;
        wakeWaiters();
    }

    void takeWrite(const Answer& answer) {
        const QMutexLocker lock(&mutex);
        reachable = answer.error == QKeychain::NoError;
        if (!reachable) problem = answer.problem;
    }

    // A wait's loop, and the inbox on its thread that ends it there: a quit
    // sent before the loop turns is not lost.
    struct Waiter {
        QEventLoop* loop;
        ThreadInbox* inbox;
    };

    mutable QMutex mutex;
    std::vector<Waiter> waiters;
    std::vector<ReadWaiter*> readWaiters;
    bool readStarted = false;
    bool reading = false;
    // Answered, or given up after one wait.
    bool readDone = false;
    bool typedThisRun = false;
    std::string password;
    bool reachable = true;
    std::string problem;
};

// Lives on the thread that waits, and is told there. It leaves the list
// under the mutex before its QObject part goes, and the answer is posted to
// it under the same mutex, so a post never meets a waiter being destroyed.
class ReadWaiter final : public ThreadInbox, public PasswordStore::Wait {
public:
    ReadWaiter(std::shared_ptr<PasswordStore::State> state, std::function<void()> ready)
        : state_(std::move(state)), ready_(std::move(ready)) {}

    ~ReadWaiter() override {
        const QMutexLocker lock(&state_->mutex);
        std::erase(state_->readWaiters, this);
    }

    ReadWaiter(const ReadWaiter&) = delete;
    ReadWaiter& operator=(const ReadWaiter&) = delete;

    bool pending() const override { return pending_; }

    void giveUpAfter(int waitMs) {
        QTimer::singleShot(waitMs, this, [state = state_] { state->giveUp(); });
    }

    // Called with the state's mutex held.
    void wake() {
        post([this] { answered(); });
    }

private:
    void answered() {
        if (!ready_) return;
        const std::function<void()> ready = std::move(ready_);
        ready_ = nullptr;
        ready();
        // Only now may its owner let it go: never while `ready` runs.
        pending_ = false;
    }

    std::shared_ptr<PasswordStore::State> state_;
    std::function<void()> ready_;
    bool pending_ = true;
};

void PasswordStore::State::wakeWaiters() {
    for (const Waiter& waiter : waiters) waiter.inbox->post([loop = waiter.loop] { loop->quit(); });
    for (ReadWaiter* waiter : readWaiters) waiter->wake();
    readWaiters.clear();
}

PasswordStore::PasswordStore(QString service, QString key, int waitMs)
    : service_(std::move(service)),
      key_(std::move(key)),
      waitMs_(waitMs),
      state_(std::make_shared<State>()),
      thread_(CredentialThread::shared()) {}

PasswordStore::~PasswordStore() = default;

void PasswordStore::startLoading() {
    {
        const QMutexLocker lock(&state_->mutex);
        if (state_->readStarted || state_->readDone) return;
        state_->readStarted = true;
        state_->reading = true;
    }
    QObject* context = thread_->context();
    thread_->post([state = state_, context, service = service_, key = key_, waitMs = waitMs_] {
        ask(
            context, waitMs,
            [=] {
                auto* job = new QKeychain::ReadPasswordJob(service, context);
                job->setKey(key);
                return job;
            },
            [state](const Answer& answer) { state->takeRead(answer); });
    });
}

void PasswordStore::load() {
    startLoading();
    QEventLoop loop;
    ThreadInbox wake;
    {
        const QMutexLocker lock(&state_->mutex);
        if (state_->readDone) return;
        state_->waiters.push_back({&loop, &wake});
    }
    // User input waits; only the store's answer and the timers get through.
    QTimer::singleShot(waitMs_, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    {
        const QMutexLocker lock(&state_->mutex);
        std::erase_if(state_->waiters,
                      [&](const State::Waiter& waiter) { return waiter.loop == &loop; });
    }
    state_->giveUp();
}

std::unique_ptr<PasswordStore::Wait> PasswordStore::whenRead(std::function<void()> ready) {
    startLoading();
    auto waiter = std::make_unique<ReadWaiter>(state_, std::move(ready));
    const QMutexLocker lock(&state_->mutex);
    if (state_->readDone) {
        waiter->wake();
        return waiter;
    }
    state_->readWaiters.push_back(waiter.get());
    waiter->giveUpAfter(waitMs_);
    return waiter;
}

bool PasswordStore::readDone() const {
    const QMutexLocker lock(&state_->mutex);
    return state_->readDone;
}

void PasswordStore::save(const std::string& password) {
    {
        const QMutexLocker lock(&state_->mutex);
        state_->password = password;
        state_->typedThisRun = true;
    }
    QObject* context = thread_->context();
    const QString text =
        QString::fromUtf8(password.data(), static_cast<qsizetype>(password.size()));
    thread_->post(
        [state = state_, context, service = service_, key = key_, waitMs = waitMs_, text] {
            ask(
                context, waitMs,
                [=] {
                    auto* job = new QKeychain::WritePasswordJob(service, context);
                    job->setKey(key);
                    job->setTextData(text);
                    return job;
                },
                [state](const Answer& answer) { state->takeWrite(answer); });
        });
}

std::string PasswordStore::password() const {
    const QMutexLocker lock(&state_->mutex);
    return state_->password;
}

bool PasswordStore::reachable() const {
    const QMutexLocker lock(&state_->mutex);
    return state_->reachable;
}

bool PasswordStore::reading() const {
    const QMutexLocker lock(&state_->mutex);
    return state_->reading;
}

std::string PasswordStore::sessionOnlyNotice() const {
    const QMutexLocker lock(&state_->mutex);
    if (state_->reachable) return {};
    return "No credential store is reachable (" + state_->problem +
           "); the mail password is kept for this run only";
}

std::string PasswordStore::unreadNotice() const {
    const QMutexLocker lock(&state_->mutex);
    if (state_->reachable || state_->typedThisRun) return {};
    return "The mail password could not be read from the credential store (" + state_->problem +
           ")";
}

}  // namespace pravolix::mail
