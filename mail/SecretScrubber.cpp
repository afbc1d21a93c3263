#include "SecretScrubber.h"

#include "Base64.h"

namespace pravolix::mail {

namespace {

constexpr std::size_t kShortForm = 4;
constexpr std::string_view kMask = "********";

bool wordCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '+' ||
           c == '/' || c == '=' || byte >= 0x80;
}

bool standsAlone(std::string_view text, std::size_t at, std::size_t size) {
    return (at == 0 || !wordCharacter(text[at - 1])) &&
           (at + size >= text.size() || !wordCharacter(text[at + size]));
}

// Marks every place of a short form that stands as a word of its own.
void markWords(std::string_view text, std::string_view form, std::vector<bool>& hidden) {
    for (auto at = text.find(form); at != std::string_view::npos; at = text.find(form, at + 1))
        if (standsAlone(text, at, form.size()))
            for (std::size_t i = at; i < at + form.size(); ++i) hidden[i] = true;
}

// Marks every place of a form in the text read without its line breaks, so a
// form that a reply split over two lines is found too; the break goes with it.
void markAnywhere(std::string_view text, std::string_view form, std::vector<bool>& hidden) {
    std::string joined;
    std::vector<std::size_t> origin;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') continue;
        joined += text[i];
        origin.push_back(i);
    }
    for (auto at = joined.find(form); at != std::string::npos; at = joined.find(form, at + 1))
        for (std::size_t i = origin[at]; i <= origin[at + form.size() - 1]; ++i) hidden[i] = true;
}

}  // namespace

std::vector<std::string> passwordForms(std::string_view password) {
    if (password.empty()) return {};
    const std::string padded = base64(password);
    return {std::string(password), padded, padded.substr(0, padded.find('='))};
}

std::string scrubSecrets(std::string_view text, const std::vector<std::string>& forms) {
    std::vector<bool> hidden(text.size(), false);
    for (const auto& form : forms) {
        if (form.empty()) continue;
        if (form.size() < kShortForm)
            markWords(text, form, hidden);
        else
            markAnywhere(text, form, hidden);
    }
    std::string scrubbed;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!hidden[i])
            scrubbed += text[i];
        else if (i == 0 || !hidden[i - 1])
            scrubbed += kMask;
    }
    return scrubbed;
}

}  // namespace pravolix::mail
