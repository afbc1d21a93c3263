#include <cstdint>
#include <cstdlib>
#include <string>

#include "SecretScrubber.h"
#include "SmtpReply.h"

using namespace pravolix::mail;

// Input: a password length, the password, then server bytes cut at LF the
// way the client reads them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string password = rest.substr(0, data[0] % 16);
    const std::string received = rest.substr(password.size());

    SmtpReplyReader reader;
    auto progress = SmtpReplyReader::Progress::MoreLines;
    for (std::size_t start = 0;
         start < received.size() && progress == SmtpReplyReader::Progress::MoreLines;) {
        const std::size_t end = received.find('\n', start);
        const std::size_t next = end == std::string::npos ? received.size() : end + 1;
        progress = reader.add(std::string_view(received).substr(start, next - start));
        start = next;
    }
    const SmtpReply& reply = reader.reply();
    if (reply.code < 0 || reply.code > 999 || reply.lines.size() > SmtpReplyReader::kMaxLines)
        std::abort();
    std::size_t bytes = 0;
    for (const auto& line : reply.lines) bytes += line.size();
    if (bytes > SmtpReplyReader::kMaxBytes) std::abort();

    // Whatever the server sent, the error text keeps no form of the password
    // that is long enough to be hidden anywhere.
    const auto forms = passwordForms(password);
    const std::string scrubbed = scrubSecrets(reply.text(), forms);
    std::string joined;
    for (const char c : scrubbed)
        if (c != '\n') joined += c;
    for (const auto& form : forms)
        if (form.size() >= 4 && form.find('*') == std::string::npos &&
            joined.find(form) != std::string::npos)
            std::abort();
    return 0;
}
