#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BackgroundSend.h"
#include "MailTypes.h"
#include "PasswordStore.h"
#include "SettingsStore.h"
#include "WarningSender.h"

namespace pravolix {

// Sends the warning e-mail to the recipient and with the serial the call
// brings; the server and sender come from the settings file as they are at
// the moment of the call, the password from the credential store. Each
// e-mail goes out on a thread of its own (BackgroundSend). The caller is the
// monitoring thread, so a store that has not answered yet is never waited
// for here: the send starts once it answers or its wait runs out.
class WarningMailer : public WarningSender {
public:
    WarningMailer(const SettingsStore& store, mail::PasswordStore& passwords);

    // Raises at once, sending nothing, when the password is known to be
    // unreadable; when that is known only later, `finished` says it.
    void SendEmail(const WarningRecipient& to, const std::string& text, Finished finished) override;
    void abandon() override;

    // Shared with the mail server dialog's test message so both take one path.
    static mail::SmtpServer smtpServer(const MailServerSettings& mail, const std::string& password);
    static mail::WarningMessage warningMessage(const WarningRecipient& to,
                                               const MailServerSettings& mail,
                                               const std::string& text);

private:
    void startSend(const WarningRecipient& to, const MailServerSettings& mail,
                   const std::string& text, Finished finished);

    const SettingsStore& store_;
    mail::PasswordStore& passwords_;
    std::vector<std::unique_ptr<mail::BackgroundSend>> sends_;
    // Sends that wait for the store's answer before they can start.
    std::vector<std::unique_ptr<mail::PasswordStore::Wait>> waits_;
};

}  // namespace pravolix
