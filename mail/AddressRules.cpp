#include "AddressRules.h"

#include <stdexcept>

namespace pravolix::mail {

bool addressUsable(std::string_view address) {
    return !address.empty() && address.find('@') != std::string_view::npos &&
           address.find('.') != std::string_view::npos;
}

void requireSafeAddress(std::string_view address, std::string_view role) {
    for (const char c : address) {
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
