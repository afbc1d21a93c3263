/*
 * Hands one password store to both the warning sender and the settings dialog, so they work on the
 * same password. The store is either made here or lent by the caller.
 */
#include "LoadedMailPart.h"

#include "MailServerDialog.h"
#include "WarningMailer.h"

namespace pravolix {

// passwords_ refers to *owned_, so owned_ must stay declared before it.
LoadedMailPart::LoadedMailPart()
    : owned_(std::make_unique<mail::PasswordStore>()), passwords_(*owned_) {}

// owned_ stays null here; the caller's store must outlive this object.
LoadedMailPart::LoadedMailPart(mail::PasswordStore& passwords) : passwords_(passwords) {}

std::unique_ptr<WarningSender> LoadedMailPart::makeWarningSender(const SettingsStore& store) {
    return std::make_unique<WarningMailer>(store, passwords_);
}

void LoadedMailPart::editMailServer(QWidget* parent, const WarningRecipient& to,
                                    const SettingsStore& store,
                                    std::shared_ptr<MessageBoxes> boxes) {
    MailServerDialog dialog(to, store, passwords_, std::move(boxes), parent);
    // Returns only when the dialog has closed, so the references it holds need last no longer than
    // this call.
    dialog.exec();
}

void LoadedMailPart::startReadingPassword() { passwords_.startLoading(); }

}  // namespace pravolix
