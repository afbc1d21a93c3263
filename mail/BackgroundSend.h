#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "MailTypes.h"
#include "ThreadEnd.h"
#include "ThreadInbox.h"

namespace pravolix::mail {

// One SendEmail on a thread of its own, so that the thread that asked for it
// never waits on the mail server. The outcome comes back on the asking
// thread through its event loop.
//
// Abandoning (or destroying) ends the send within one SmtpSession slice and
// drops its outcome. The destructor waits a short, fixed time for the thread;
// a thread still held by the TCP connect is left to end on its own, so
// nothing the user does waits for a server.
class BackgroundSend {
public:
    // The error text (UTF-8), or nothing when the server accepted the message
    // or the recipient address was unusable and nothing was sent.
    using Outcome = std::optional<std::string>;
    using Finished = std::function<void(const Outcome&)>;

    static constexpr int kEndWaitMs = 300;

    // Starts at once; `finished` runs once, on this thread, unless abandoned.
    BackgroundSend(SmtpServer server, WarningMessage message, Finished finished);
    ~BackgroundSend();
    BackgroundSend(const BackgroundSend&) = delete;
    BackgroundSend& operator=(const BackgroundSend&) = delete;

    void abandon();
    // True until the outcome has been handed over or the send abandoned.
    bool running() const { return running_; }

private:
    struct Shared;

    void deliver(const Outcome& outcome);

    std::shared_ptr<Shared> shared_;
    Finished finished_;
    bool running_ = true;
    ThreadInbox receiver_;  // lives on the asking thread; outcomes are posted to it
    WorkerThread thread_;
};

}  // namespace pravolix::mail
