#pragma once

#include <QThread>
#include <functional>
#include <memory>

namespace pravolix {
class ThreadInbox;
}

namespace pravolix::mail {

// The one thread on which every credential-store request of the process
// runs, in its own event loop. QtKeychain keeps one job queue per process
// and its D-Bus path may wait for ever on a bus that does not answer: that
// wait belongs here, never on the window's thread.
class CredentialThread {
public:
    // The running thread, shared by every password store alive; a new one
    // when the last store has let the previous one go.
    static std::shared_ptr<CredentialThread> shared();

    ~CredentialThread();
    CredentialThread(const CredentialThread&) = delete;
    CredentialThread& operator=(const CredentialThread&) = delete;

    // Runs `work` on the thread, after the work posted before it.
    void post(std::function<void()> work);

    // Lives on the thread: the parent of timers and jobs made there.
    QObject* context() const;

private:
    CredentialThread();

    std::unique_ptr<QThread> thread_;
    ThreadInbox* context_;
};

}  // namespace pravolix::mail
