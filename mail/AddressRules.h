#pragma once

#include <string>
#include <string_view>

namespace pravolix::mail {

// The one test made before sending: the address is not empty and holds an
// "@" and a "." somewhere, in any order. Everything else is the server's call.
bool addressUsable(std::string_view address);

// The local machine by the names users give it: 127.0.0.1, ::1, localhost.
bool isLocalHost(std::string_view host);

// Raises when an address could smuggle a second SMTP command or break out of
// its angle brackets: CR, LF, any other control character, "<" or ">".
// Also raises for an address longer than the 254 characters a mail path may
// hold, which no header line could carry whole.
// `role` names the address in the error ("recipient", "sender").
void requireSafeAddress(std::string_view address, std::string_view role);

}  // namespace pravolix::mail
