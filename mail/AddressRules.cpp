/*
 * Judges mail addresses and host names by their text alone, with no lookup. One check returns a
 * verdict and another throws an error worded for the user. That wording says nothing was sent, so
 * the throwing check has to run before any mail traffic.
 */
#include "AddressRules.h"

#include <cctype>
#include <stdexcept>

namespace pravolix::mail {

namespace {

constexpr std::size_t kMaxAddress = 254;

}  // namespace

bool addressUsable(std::string_view address) {
    return !address.empty() && address.find('@') != std::string_view::npos &&
           address.find('.') != std::string_view::npos;
}

bool isLocalHost(std::string_view host) {
    std::string lower;
    for (const char c : host)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "127.0.0.1" || lower == "::1" || lower == "[::1]" || lower == "localhost";
}

void requireSafeAddress(std::string_view address, std::string_view role) {
    if (address.size() > kMaxAddress)
        throw std::runtime_error("The " + std::string(role) + " address is longer than " +
                                 std::to_string(kMaxAddress) +
                                 " characters; correct it in the settings. Nothing was sent");
    for (const char c : address) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative without this cast and
        // be refused as below 32.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || c == '<' || c == '>') {
            throw std::runtime_error(
                "The " + std::string(role) +
                " address contains a line break, another control character or an angle "
                "bracket; correct it in the settings. Nothing was sent");
        }
    }
}

}  // namespace pravolix::mail
