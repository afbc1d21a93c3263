#pragma once

#include <string>

#include "MailTypes.h"
#include "Settings.h"
#include "WarningSender.h"

namespace pravolix {

// The server to send through, from the Mail section and the password.
mail::SmtpServer smtpServer(const MailServerSettings& mail, const std::string& password);

// The message for `to`, from the settings' sender, dated now.
mail::WarningMessage warningMessage(const WarningRecipient& to, const MailServerSettings& mail,
                                    const std::string& text);

}  // namespace pravolix
