#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BackgroundSend.h"
#include "MailTypes.h"
#include "PasswordStore.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "WarningSender.h"

namespace pravolix {

// Sends the warning e-mail with the settings as they are at the moment of
// the call: recipient from Settings, server from the settings file, password
// from the credential store, and the serial of the connected monitor. Each
// e-mail goes out on a thread of its own (BackgroundSend).
class WarningMailer : public WarningSender {
public:
    WarningMailer(const Settings& settings, const SettingsStore& store,
                  mail::PasswordStore& passwords, const std::string& deviceSerial);

    // Raises at once, sending nothing, when the password could not be read.
    void SendEmail(const std::string& text, Finished finished) override;
    void abandon() override;

    // Shared with the mail server dialog's test message so both take one path.
    static mail::SmtpServer smtpServer(const MailServerSettings& mail, const std::string& password);
    static mail::WarningMessage warningMessage(const Settings& settings,
                                               const MailServerSettings& mail,
                                               const std::string& deviceSerial,
                                               const std::string& text);

private:
    const Settings& settings_;
    const SettingsStore& store_;
    mail::PasswordStore& passwords_;
    const std::string& deviceSerial_;
    std::vector<std::unique_ptr<mail::BackgroundSend>> sends_;
};

}  // namespace pravolix
