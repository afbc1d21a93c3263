#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "AddressRules.h"
#include "MailTypes.h"
#include "MessageComposer.h"
#include "SmtpTransport.h"

namespace pravolix::mail {

// Sends the warning message through the server and returns when it was
// accepted, or at once when the recipient address fails addressUsable().
// Anything else raises std::runtime_error (UTF-8 text, never the password),
// after "QUIT" has been sent and the connection closed. Setting `abandoned`
// (from another thread) ends the send by SendAbandoned, without "QUIT".
void SendEmail(const SmtpServer& server, const WarningMessage& message,
               const std::atomic<bool>* abandoned = nullptr);
// The same over another transport than a TCP connection (the fuzzer's,
// from memory).
void SendEmail(const SmtpServer& server, const WarningMessage& message,
               std::unique_ptr<SmtpTransport> transport);

}  // namespace pravolix::mail
