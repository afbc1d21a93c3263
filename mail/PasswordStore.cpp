#include "PasswordStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace pravolix::mail {

namespace {

// A store that never answers must not hang the window.
constexpr int kStoreWriteWaitMs = 15000;
constexpr const char* kNoAnswer = "the credential store did not answer";

// Runs the job to its end; returns false with `problem` set when it did not
// answer in time.
bool runToEnd(QKeychain::Job& job, std::string& problem) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kStoreWriteWaitMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished) loop.exec();
    if (!finished) problem = kNoAnswer;
    return finished;
}

}  // namespace

PasswordStore::PasswordStore(QString service, QString key, int waitMs)
    : service_(std::move(service)), key_(std::move(key)), waitMs_(waitMs) {}

PasswordStore::~PasswordStore() = default;

void PasswordStore::startLoading() {
    if (readJob_ || readDone_) return;
    readJob_ = std::make_unique<QKeychain::ReadPasswordJob>(service_);
    readJob_->setAutoDelete(false);
    readJob_->setInsecureFallback(false);
    readJob_->setKey(key_);
    QObject::connect(readJob_.get(), &QKeychain::Job::finished, readJob_.get(),
                     [this] { takeReadResult(); });
    readJob_->start();
}

void PasswordStore::takeReadResult() {
    const QKeychain::ReadPasswordJob& job = *readJob_;
    if (job.error() == QKeychain::NoError) {
        // A password typed while the store was silent stays in force.
        if (!typedThisRun_) password_ = job.textData().toUtf8().toStdString();
        reachable_ = true;
    } else if (job.error() == QKeychain::EntryNotFound) {
        reachable_ = true;
    } else {
        reachable_ = false;
        problem_ = job.errorString().toUtf8().toStdString();
    }
    readDone_ = true;
    // Deleted later: this runs inside the job's own signal.
    readJob_.release()->deleteLater();
}

void PasswordStore::load() {
    if (readDone_) return;
    startLoading();
    // User input waits; only the store's answer and the timers get through.
    QEventLoop loop;
    QObject::connect(readJob_.get(), &QKeychain::Job::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QTimer::singleShot(waitMs_, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (readDone_) return;
    // Given up for this run; a late answer is still taken when it comes.
    readDone_ = true;
    reachable_ = false;
    problem_ = kNoAnswer;
}

void PasswordStore::save(const std::string& password) {
    password_ = password;
    typedThisRun_ = true;
    QKeychain::WritePasswordJob job(service_);
    job.setKey(key_);
    job.setTextData(QString::fromUtf8(password.data(), static_cast<qsizetype>(password.size())));
    if (!runToEnd(job, problem_)) {
        reachable_ = false;
        return;
    }
    reachable_ = job.error() == QKeychain::NoError;
    if (!reachable_) problem_ = job.errorString().toUtf8().toStdString();
}

std::string PasswordStore::sessionOnlyNotice() const {
    if (reachable_) return {};
    return "No credential store is reachable (" + problem_ +
           "); the mail password is kept for this run only";
}

std::string PasswordStore::unreadNotice() const {
    if (reachable_ || typedThisRun_) return {};
    return "The mail password could not be read from the credential store (" + problem_ + ")";
}

}  // namespace pravolix::mail
