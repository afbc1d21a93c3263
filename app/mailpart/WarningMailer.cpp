#include "WarningMailer.h"

#include <stdexcept>

#include "MailValues.h"

namespace pravolix {

WarningMailer::WarningMailer(const SettingsStore& store, mail::PasswordStore& passwords)
    : store_(store), passwords_(passwords) {}

mail::SmtpServer WarningMailer::smtpServer(const MailServerSettings& mail,
                                           const std::string& password) {
    return pravolix::smtpServer(mail, password);
}

mail::WarningMessage WarningMailer::warningMessage(const WarningRecipient& to,
                                                   const MailServerSettings& mail,
                                                   const std::string& text) {
    return pravolix::warningMessage(to, mail, text);
}

void WarningMailer::SendEmail(const WarningRecipient& to, const std::string& text,
                              Finished finished) {
    const MailServerSettings mail = store_.loadMailServer();
    // Ended sends and waits are let go here, never inside their own outcome.
    std::erase_if(sends_, [](const auto& send) { return !send->running(); });
    std::erase_if(waits_, [](const auto& wait) { return !wait->pending(); });
    passwords_.startLoading();
    if (passwords_.readDone()) {
        startSend(to, mail, text, std::move(finished));
        return;
    }
    waits_.push_back(passwords_.whenRead([this, to, mail, text, finished] {
        try {
            startSend(to, mail, text, finished);
        } catch (const std::exception& error) {
            finished(std::string(error.what()));
        }
    }));
}

void WarningMailer::startSend(const WarningRecipient& to, const MailServerSettings& mail,
                              const std::string& text, Finished finished) {
    // Without its password the server would only refuse the login, so
    // nothing is sent, each time, and the box says so.
    if (const std::string notice = passwords_.unreadNotice(); !notice.empty())
        throw std::runtime_error(notice + "; the warning e-mail was not sent");
    sends_.push_back(std::make_unique<mail::BackgroundSend>(smtpServer(mail, passwords_.password()),
                                                            warningMessage(to, mail, text),
                                                            std::move(finished)));
}

void WarningMailer::abandon() {
    // A send still waiting for the store never starts.
    waits_.clear();
    for (const auto& send : sends_) send->abandon();
}

}  // namespace pravolix
