#include "LoadedMailPart.h"

#include "MailServerDialog.h"
#include "WarningMailer.h"

namespace pravolix {

LoadedMailPart::LoadedMailPart()
    : owned_(std::make_unique<mail::PasswordStore>()), passwords_(*owned_) {}

LoadedMailPart::LoadedMailPart(mail::PasswordStore& passwords) : passwords_(passwords) {}

std::unique_ptr<WarningSender> LoadedMailPart::makeWarningSender(const Settings& settings,
                                                                 const SettingsStore& store,
                                                                 const std::string& deviceSerial) {
    return std::make_unique<WarningMailer>(settings, store, passwords_, deviceSerial);
}

void LoadedMailPart::editMailServer(QWidget* parent, const Settings& settings,
                                    const SettingsStore& store, const std::string& deviceSerial) {
    MailServerDialog dialog(settings, store, passwords_, deviceSerial, parent);
    dialog.exec();
}

void LoadedMailPart::startReadingPassword() { passwords_.startLoading(); }

}  // namespace pravolix
