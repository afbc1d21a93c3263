/*
 * Sends the session's e-mails one by one through background SMTP sends and holds back after a
 * failure. A send request goes out at once, fails for want of a password, or waits in the single
 * waiting slot until the retry timer fires. The outcome of each send sets the pause before the
 * next one, so both paths to the server share the same delay state.
 */
#include "StationMailer.h"

#include "Credentials.h"
#include "MailValues.h"

namespace pravolix::service {

StationMailer::StationMailer(MailServerSettings mail, std::optional<std::string> password)
    : mail_(std::move(mail)), password_(std::move(password)) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (!waiting_) return;
        Waiting send = std::move(*waiting_);
        waiting_.reset();
        start(std::move(send));
    });
}

// Ends the sends still held before the members their callbacks use are destroyed.
StationMailer::~StationMailer() { abandon(); }

std::string StationMailer::missingPasswordText() {
    return std::string("The credential ") + kMailPasswordCredential +
           " is missing (LoadCredential=" + kMailPasswordCredential +
           ":...); the e-mail was not sent";
}

void StationMailer::setServer(MailServerSettings mail, std::optional<std::string> password) {
    mail_ = std::move(mail);
    password_ = std::move(password);
    // Failures of the old server say nothing about the new one, so the next request is sent
    // without a pause.
    nextDelay_ = kFirstRetry;
    retryAt_ = {};
}

void StationMailer::SendEmail(const WarningRecipient& to, const std::string& text,
                              Finished finished) {
    Waiting send{to, text, std::move(finished)};
    // A server that asks for a login gets none without the credential.
    if (!mail_.EMUser.empty() && !password_) {
        // The error is told from the event loop, after this call has returned, so the caller is
        // not re-entered. The retry delay stays as it is, since no server was asked.
        QTimer::singleShot(
            0, this, [finished = std::move(send.finished)] { finished(missingPasswordText()); });
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < retryAt_) {
        waiting_ = std::move(send);
        retry_.start(std::chrono::duration_cast<std::chrono::milliseconds>(retryAt_ - now));
        return;
    }
    start(std::move(send));
}

void StationMailer::start(Waiting send) {
    // Finished sends are cleared here, not in ended(), which runs inside the callback of the very
    // send it would destroy.
    std::erase_if(sends_, [](const auto& running) { return !running->running(); });
    sends_.push_back(std::make_unique<mail::BackgroundSend>(
        smtpServer(mail_, password_.value_or("")), warningMessage(send.to, mail_, send.text),
        [this, finished = std::move(send.finished)](const std::optional<std::string>& error) {
            // The delay is updated first, so an e-mail requested from within finished() already
            // meets the new pause.
            ended(error);
            finished(error);
        }));
}

void StationMailer::ended(const std::optional<std::string>& error) {
    if (!error) {
        nextDelay_ = kFirstRetry;
        retryAt_ = {};
        return;
    }
    retryAt_ = std::chrono::steady_clock::now() + nextDelay_;
    // Repeated failures give pauses of 60, 120, 240, 480, 960 and then 1800 s, as 1920 is cut to
    // the limit.
    nextDelay_ = std::min(nextDelay_ * 2, kLastRetry);
}

void StationMailer::abandon() {
    retry_.stop();
    waiting_.reset();
    for (const auto& send : sends_) send->abandon();
}

}  // namespace pravolix::service
