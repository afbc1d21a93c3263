#pragma once

#include <memory>
#include <string>

#include "MessageBoxes.h"
#include "SettingsStore.h"
#include "WarningSender.h"

class QWidget;

namespace pravolix {

// What the window asks of the mail: the warning sender, the mail server
// dialog and the background read of the password. The program loads it from
// a module of its own when first needed (MailPartLoader), so that the network
// and credential store libraries are not loaded before the window shows.
class MailPart {
public:
    // The module's entry point takes nothing and returns a new MailPart that
    // the caller owns.
    static constexpr const char* kEntryName = "pravolix_mail_part_create";
    static constexpr const char* kName = "mail";

    virtual ~MailPart() = default;

    // Reads the mail server from `store` at the time of each send.
    virtual std::unique_ptr<WarningSender> makeWarningSender(const SettingsStore& store) = 0;
    // The dialog's test e-mail goes to `to`; its boxes go through `boxes`.
    virtual void editMailServer(QWidget* parent, const WarningRecipient& to,
                                const SettingsStore& store,
                                std::shared_ptr<MessageBoxes> boxes) = 0;
    // Starts reading the password from the credential store without waiting.
    virtual void startReadingPassword() = 0;
};

}  // namespace pravolix
