#pragma once

#include <string>
#include <string_view>

namespace pravolix::mail {

// The RFC 4648 base64 form AUTH LOGIN sends the account and password in.
std::string base64(std::string_view text);

}  // namespace pravolix::mail
