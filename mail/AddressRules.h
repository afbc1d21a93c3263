#pragma once

#include <string>
#include <string_view>

namespace pravolix::mail {

// The one test made before sending: the address is not empty and holds an
// "@" and a "." somewhere, in any order. Everything else is the server's call.
bool addressUsable(std::string_view address);

// Raises when an address could smuggle a second SMTP command or break out of
// its angle brackets: CR, LF, any other control character, "<" or ">".
// `role` names the address in the error ("recipient", "sender").
void requireSafeAddress(std::string_view address, std::string_view role);

}  // namespace pravolix::mail
