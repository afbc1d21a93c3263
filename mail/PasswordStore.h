#pragma once

#include <QString>
#include <memory>
#include <string>

namespace QKeychain {
class ReadPasswordJob;
}

namespace pravolix::mail {

// EMPassword in the operating system's credential store (Secret Service on
// Linux) through QtKeychain; never in the settings file and never in a
// plaintext fallback. When no store answers, the password lives in this
// object for the rest of the run only and reachable() says so.
//
// Nothing is read at construction: the read starts when asked to (in the
// background) or when the password is first needed, and a store that does
// not answer is waited for once, for at most the wait given.
//
// The password is held as the UTF-8 bytes the user typed, the form AUTH
// LOGIN sends it in.
class PasswordStore {
public:
    static constexpr int kDefaultWaitMs = 5000;

    explicit PasswordStore(QString service = QStringLiteral("Pravolix"),
                           QString key = QStringLiteral("EMPassword"), int waitMs = kDefaultWaitMs);
    ~PasswordStore();
    PasswordStore(const PasswordStore&) = delete;
    PasswordStore& operator=(const PasswordStore&) = delete;

    // Starts reading the stored password without waiting for it.
    void startLoading();

    // Waits until the stored password has been read; a missing entry is an
    // empty password. After one wait that ran out it no longer waits.
    void load();

    // Keeps `password` for this run and writes it to the store when one is
    // reachable.
    void save(const std::string& password);

    const std::string& password() const { return password_; }
    bool reachable() const { return reachable_; }
    // True while a read has been started and the store has not answered.
    bool reading() const { return readJob_ != nullptr; }

    // A plain sentence for the user; empty while the store is reachable.
    std::string sessionOnlyNotice() const;

    // While the password could not be read and none was typed this run: the
    // sentence that tells the user. Empty otherwise.
    std::string unreadNotice() const;

private:
    void takeReadResult();

    QString service_;
    QString key_;
    int waitMs_;
    std::unique_ptr<QKeychain::ReadPasswordJob> readJob_;
    bool readDone_ = false;
    bool typedThisRun_ = false;
    std::string password_;
    bool reachable_ = true;
    std::string problem_;
};

}  // namespace pravolix::mail
