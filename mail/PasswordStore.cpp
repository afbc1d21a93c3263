#include "PasswordStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace pravolix::mail {

namespace {

// A store that never answers must not hang the window.
constexpr int kStoreWaitMs = 15000;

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
    QTimer::singleShot(kStoreWaitMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished) loop.exec();
    if (!finished) problem = "the credential store did not answer";
    return finished;
}

}  // namespace

PasswordStore::PasswordStore(QString service, QString key)
    : service_(std::move(service)), key_(std::move(key)) {}

void PasswordStore::load() {
    QKeychain::ReadPasswordJob job(service_);
    job.setKey(key_);
    if (!runToEnd(job, problem_)) {
        reachable_ = false;
        return;
    }
    if (job.error() == QKeychain::NoError) {
        password_ = job.textData().toLatin1().toStdString();
        reachable_ = true;
    } else if (job.error() == QKeychain::EntryNotFound) {
        reachable_ = true;
    } else {
        reachable_ = false;
        problem_ = job.errorString().toLatin1().toStdString();
    }
}

void PasswordStore::save(const std::string& password) {
    password_ = password;
    QKeychain::WritePasswordJob job(service_);
    job.setKey(key_);
    job.setTextData(QString::fromLatin1(password.data(), static_cast<qsizetype>(password.size())));
    if (!runToEnd(job, problem_)) {
        reachable_ = false;
        return;
    }
    reachable_ = job.error() == QKeychain::NoError;
    if (!reachable_) problem_ = job.errorString().toLatin1().toStdString();
}

std::string PasswordStore::sessionOnlyNotice() const {
    if (reachable_) return {};
    return "No credential store is reachable (" + problem_ +
           "); the mail password is kept for this run only";
}

}  // namespace pravolix::mail
