#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pravolix::mail {

// Every form in which the client sends the password: the plain text and its
// base64 with and without padding.
std::vector<std::string> passwordForms(std::string_view password);

// `text` with each place that holds one of `forms` replaced by "********".
// Places are found in the original text, so overlapping forms (a password
// inside its own base64) are hidden whole whatever their order, and a form
// split over two lines of a reply is found as well. Forms shorter than four
// characters are hidden only where they stand as a word of their own, so a
// one-letter password does not garble the server's words.
std::string scrubSecrets(std::string_view text, const std::vector<std::string>& forms);

}  // namespace pravolix::mail
