#pragma once

#include <string_view>

#include "AddressRules.h"
#include "MailTypes.h"
#include "MessageComposer.h"

namespace pravolix::mail {

// Sends the warning message through the server and returns when it was
// accepted, or at once when the recipient address fails addressUsable().
// Anything else raises std::runtime_error (UTF-8 text, never the password),
// after "QUIT" has been sent and the connection closed.
void SendEmail(const SmtpServer& server, const WarningMessage& message);

}  // namespace pravolix::mail
