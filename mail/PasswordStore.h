#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace pravolix::mail {

class CredentialThread;

// One password (EMPassword by default) in the operating system's credential
// store (Secret Service or KWallet on Linux) through QtKeychain; never in the
// settings file and never in a plaintext fallback. When no store answers,
// the password lives in this object for the rest of the run only and
// reachable() says so.
//
// Every request to the store runs on the credential thread; answers come
// back by queued call. Nothing is read at construction: the read starts when
// asked to (in the background) or when the password is first needed, and a
// store that does not answer is waited for once, for at most the wait given.
// Safe to use from any thread.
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

    // Waits, in an event loop of the calling thread that takes no user input,
    // until the stored password has been read; a missing entry is an empty
    // password. After one wait that ran out it no longer waits.
    void load();

    // A read waited for without blocking (whenRead). Dropping it cancels:
    // its `ready` never runs.
    class Wait {
    public:
        virtual ~Wait() = default;
        // True until `ready` has run.
        virtual bool pending() const = 0;
    };

    // The same wait as load(), with the same bound and once-per-run rule,
    // but the calling thread's event loop goes on meanwhile: `ready` runs
    // there, later, once the store has answered or the wait has run out.
    [[nodiscard]] std::unique_ptr<Wait> whenRead(std::function<void()> ready);

    // The store has answered, or its wait ran out: load() would not wait.
    bool readDone() const;

    // Keeps `password` for this run and has it written to the store; the
    // store's answer comes later and is not waited for.
    void save(const std::string& password);

    std::string password() const;
    bool reachable() const;
    // True while a read has been started and the store has not answered.
    bool reading() const;

    // A plain sentence for the user; empty while the store is reachable.
    std::string sessionOnlyNotice() const;

    // While the password could not be read and none was typed this run: the
    // sentence that tells the user. Empty otherwise.
    std::string unreadNotice() const;

    struct State;

private:
    QString service_;
    QString key_;
    int waitMs_;
    // Shared with the requests in flight, which may outlive this object.
    std::shared_ptr<State> state_;
    std::shared_ptr<CredentialThread> thread_;
};

}  // namespace pravolix::mail
