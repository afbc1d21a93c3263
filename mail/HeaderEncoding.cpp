#include "HeaderEncoding.h"

namespace pravolix::mail {

namespace {

constexpr std::size_t kMaxLine = 78;
constexpr std::size_t kHardMaxLine = 998;
// Short enough that "Subject: " plus one word stays within a line.
constexpr std::size_t kMaxEncodedPayload = 44;
constexpr std::string_view kWordStart = "=?ISO-8859-1?Q?";
constexpr std::string_view kWordEnd = "?=";

// The characters RFC 2047 lets stand for themselves in a phrase; the
// narrowest set, so the same words serve Subject and display names.
bool literalInPhrase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' ||
           c == '*' || c == '+' || c == '-' || c == '/';
}

std::string qEncoded(unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (c == ' ') return "_";
    if (literalInPhrase(c)) return std::string(1, static_cast<char>(c));
    return {'=', kHex[c >> 4], kHex[c & 0x0F]};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool onlyBlanks(std::string_view text) {
    for (const char c : text)
        if (!isBlank(c)) return false;
    return true;
}

// Whether `line` may be cut before index `at`; neither part may be blanks
// only, which a header line must never be.
bool foldPoint(std::string_view line, std::size_t at) {
    if (at == 0 || at >= line.size() || onlyBlanks(line.substr(at)) ||
        onlyBlanks(line.substr(0, at)))
        return false;
    return isBlank(line[at]) || line[at - 1] == ',';
}

std::string unfolded(std::string_view folded) {
    std::string text;
    std::size_t start = 0;
    for (auto end = folded.find("\r\n"); end != std::string_view::npos;
         end = folded.find("\r\n", start)) {
        text.append(folded.substr(start, end - start));
        start = end + 2;
    }
    return text.append(folded.substr(start));
}

bool withinHardLimit(std::string_view folded) {
    std::size_t start = 0;
    for (auto end = folded.find("\r\n"); end != std::string_view::npos;
         end = folded.find("\r\n", start)) {
        if (end - start > kHardMaxLine) return false;
        start = end + 2;
    }
    return folded.size() - start <= kHardMaxLine;
}

}  // namespace

bool needsEncodedWords(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126) return true;
    }
    // A text that looks like an encoded word would be decoded into another one.
    return text.find("=?") != std::string_view::npos;
}

std::string encodedWords(std::string_view text) {
    std::string words;
    std::string payload;
    const auto closeWord = [&] {
        if (!words.empty()) words += ' ';
        words.append(kWordStart).append(payload).append(kWordEnd);
        payload.clear();
    };
    for (const char c : text) {
        const std::string piece = qEncoded(static_cast<unsigned char>(c));
        if (payload.size() + piece.size() > kMaxEncodedPayload) closeWord();
        payload += piece;
    }
    if (!payload.empty() || words.empty()) closeWord();
    return words;
}

std::string displayNameText(std::string_view name) {
    if (needsEncodedWords(name)) return encodedWords(name);
    std::string quoted = "\"";
    for (const char c : name) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::string unstructuredText(std::string_view text) {
    return needsEncodedWords(text) ? encodedWords(text) : std::string(text);
}

std::string headerLine(std::string_view name, std::string_view value) {
    std::string rest = std::string(name) + ": " + std::string(value);
    std::string folded;
    // Never fold between the colon and the first word of the value.
    std::size_t firstAllowed = name.size() + 2;
    while (rest.size() > kMaxLine) {
        std::size_t cut = 0;
        for (std::size_t at = firstAllowed; at <= kMaxLine; ++at)
            if (foldPoint(rest, at)) cut = at;
        for (std::size_t at = kMaxLine + 1; cut == 0 && at < rest.size(); ++at)
            if (foldPoint(rest, at)) cut = at;
        if (cut == 0) break;
        folded.append(rest, 0, cut).append("\r\n");
        // A continuation line has to begin with a blank.
        rest = isBlank(rest[cut]) ? rest.substr(cut) : " " + rest.substr(cut);
        firstAllowed = 1;
    }
    return folded + rest;
}

std::string mailboxHeader(std::string_view name, std::string_view displayName,
                          std::string_view address) {
    const std::string angleAddress = " <" + std::string(address) + ">";
    const std::string value = displayNameText(displayName) + angleAddress;
    const std::string line = headerLine(name, value);
    // A fold after a comma inside the quotes would add a blank to the name.
    if (withinHardLimit(line) && unfolded(line) == std::string(name) + ": " + value) return line;
    return headerLine(name, encodedWords(displayName) + angleAddress);
}

std::string unstructuredHeader(std::string_view name, std::string_view text) {
    const std::string line = headerLine(name, unstructuredText(text));
    if (withinHardLimit(line)) return line;
    return headerLine(name, encodedWords(text));
}

}  // namespace pravolix::mail
