/*
 * Gathers the lines of one SMTP reply under a bound on bytes and lines, then answers questions
 * about it. A caller hands lines to add() for as long as it returns MoreLines and then takes the
 * reply. Each reply needs a fresh reader, since neither the byte count nor the lines are ever
 * reset.
 */
#include "SmtpReply.h"

#include <cctype>

namespace pravolix::mail {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Compares whole first words, so "SIZE 1000" offers "SIZE". The keyword must come in capitals,
// because just the server's side is folded.
bool SmtpReply::offers(std::string_view keyword) const {
    for (const auto& line : lines) {
        const std::string_view first = std::string_view(line).substr(0, line.find(' '));
        if (first.size() != keyword.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < first.size(); ++i)
            same = same && std::toupper(static_cast<unsigned char>(first[i])) == keyword[i];
        if (same) return true;
    }
    return false;
}

std::string SmtpReply::text() const {
    std::string joined;
    for (const auto& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    // A bare code still tells the user more than an empty box.
    return joined.empty() ? std::to_string(code) : joined;
}

SmtpReplyReader::Progress SmtpReplyReader::add(std::string_view line) {
    if (line.size() > bytesLeft() || reply_.lines.size() >= kMaxLines) return Progress::TooLong;
    bytes_ += line.size();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    const bool coded = line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]);
    // "250-SIZE 1000" gives 250 and the text "SIZE 1000". The last line's code stands for the
    // whole reply, and a line without three leading digits sets 0 and ends it.
    reply_.code = coded ? (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0') : 0;
    reply_.lines.emplace_back(line.size() > 4 ? line.substr(4) : std::string_view());
    // "250-" continues a reply; anything else ends it.
    const bool continues = coded && line.size() >= 4 && line[3] == '-';
    return continues ? Progress::MoreLines : Progress::Complete;
}

}  // namespace pravolix::mail
