#pragma once

#include <string>
#include <string_view>
#include <vector>

// Reads headers back the way a mail program does, to check that what we
// write says what was given. Knows only the forms our composer writes.
namespace pravolix::mail::test {

inline std::vector<std::string> headerLines(std::string_view header) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = header.find("\r\n");; end = header.find("\r\n", start)) {
        lines.emplace_back(header.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 2;
    }
}

inline std::string unfolded(std::string_view header) {
    std::string text;
    for (const auto& line : headerLines(header)) text += line;
    return text;
}

inline int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Our encoded words, "=?ISO-8859-1?Q?...?=" separated by one blank each;
// the blank between two words is not part of the text. "" when `text` is
// not such words.
inline std::string decodedWords(std::string_view text, bool& ok) {
    constexpr std::string_view start = "=?ISO-8859-1?Q?", end = "?=";
    std::string decoded;
    ok = false;
    while (text.starts_with(start)) {
        const auto close = text.find(end, start.size());
        if (close == std::string_view::npos) return {};
        const std::string_view payload = text.substr(start.size(), close - start.size());
        for (std::size_t i = 0; i < payload.size(); ++i) {
            if (payload[i] == '_') {
                decoded += ' ';
            } else if (payload[i] == '=' && i + 2 < payload.size() &&
                       hexValue(payload[i + 1]) >= 0 && hexValue(payload[i + 2]) >= 0) {
                decoded +=
                    static_cast<char>(hexValue(payload[i + 1]) * 16 + hexValue(payload[i + 2]));
                i += 2;
            } else {
                decoded += payload[i];
            }
        }
        text.remove_prefix(close + end.size());
        if (text.empty()) {
            ok = true;
            return decoded;
        }
        if (text.front() != ' ') return {};
        text.remove_prefix(1);
    }
    return {};
}

inline std::string unquoted(std::string_view text, bool& ok) {
    ok = text.size() >= 2 && text.front() == '"' && text.back() == '"';
    if (!ok) return {};
    std::string name;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        name += text[i];
    }
    return name;
}

// The display name of a folded "Field: name <address>" header, as a mail
// program shows it; `ok` is false when the header is not of that form.
inline std::string displayNameOf(std::string_view header, std::string_view field, bool& ok) {
    const std::string text = unfolded(header);
    const std::string prefix = std::string(field) + ": ";
    const auto angle = text.rfind(" <");
    ok = false;
    if (!text.starts_with(prefix) || angle == std::string::npos || angle < prefix.size()) return {};
    const std::string_view name =
        std::string_view(text).substr(prefix.size(), angle - prefix.size());
    if (name.starts_with("=?")) return decodedWords(name, ok);
    return unquoted(name, ok);
}

}  // namespace pravolix::mail::test
