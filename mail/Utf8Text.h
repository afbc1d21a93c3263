#pragma once

#include <string>
#include <string_view>

namespace pravolix::mail {

// Bytes from a mail server or the system as UTF-8 for an error text: kept as
// they are when they already are UTF-8 (typographic quotes, accents), read as
// single-byte Latin-1 otherwise, so no character turns into "?".
std::string utf8Text(std::string_view bytes);

}  // namespace pravolix::mail
