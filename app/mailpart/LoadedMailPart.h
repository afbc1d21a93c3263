#pragma once

#include "MailPart.h"
#include "PasswordStore.h"

namespace pravolix {

// The mail part itself: WarningMailer, MailServerDialog and the credential
// store they share.
class LoadedMailPart : public MailPart {
public:
    // With the program's own credential store entry.
    LoadedMailPart();
    // With a store the caller keeps (tests use their own entry and wait).
    explicit LoadedMailPart(mail::PasswordStore& passwords);

    std::unique_ptr<WarningSender> makeWarningSender(const SettingsStore& store) override;
    void editMailServer(QWidget* parent, const WarningRecipient& to, const SettingsStore& store,
                        std::shared_ptr<MessageBoxes> boxes) override;
    void startReadingPassword() override;

private:
    std::unique_ptr<mail::PasswordStore> owned_;
    mail::PasswordStore& passwords_;
};

}  // namespace pravolix
