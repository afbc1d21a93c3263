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
// brings; the server and sender come from the settings file and the password
// from the credential store as they are at the moment of the call. Each
// e-mail goes out on a thread of its own (BackgroundSend).
class WarningMailer : public WarningSender {
public:
    WarningMailer(const SettingsStore& store, mail::PasswordStore& passwords);

    // Raises at once, sending nothing, when the password could not be read.
    void SendEmail(const WarningRecipient& to, const std::string& text, Finished finished) override;
    void abandon() override;

    // Shared with the mail server dialog's test message so both take one path.
    static mail::SmtpServer smtpServer(const MailServerSettings& mail, const std::string& password);
    static mail::WarningMessage warningMessage(const WarningRecipient& to,
                                               const MailServerSettings& mail,
                                               const std::string& text);

private:
    const SettingsStore& store_;
    mail::PasswordStore& passwords_;
    std::vector<std::unique_ptr<mail::BackgroundSend>> sends_;
};

}  // namespace pravolix
