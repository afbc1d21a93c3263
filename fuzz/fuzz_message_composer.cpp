#include <QTimeZone>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "HeaderReading.h"
#include "MessageComposer.h"

using namespace pravolix::mail;

namespace {

// Splits the input at NUL bytes into the message's texts.
std::vector<std::string> fields(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < 5)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    parts.resize(5);
    return parts;
}

// What the sender checks before composing: no control character, no angle
// bracket, at most 254 characters.
std::string safeAddress(std::string text) {
    std::string address;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte != 127 && c != '<' && c != '>') address += c;
    }
    return address.substr(0, 254);
}

void checkMailbox(const std::string& header, const char* field, const std::string& name) {
    bool ok = false;
    if (pravolix::mail::test::displayNameOf(header, field, ok) != name || !ok) std::abort();
}

}  // namespace

// Input: recipient name, recipient address, sender address, serial and body,
// separated by NUL bytes; the date comes from the first bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fields(data, size);
    WarningMessage message;
    message.recipientName = parts[0];
    message.recipientAddress = safeAddress(parts[1]);
    message.senderAddress = safeAddress(parts[2]);
    message.deviceSerial = parts[3];
    message.body = parts[4];
    const qint64 seconds =
        size >= 4 ? (qint64(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3]) * 97 : 0;
    message.date = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone((size % 29 - 14) * 3600));

    std::string text;
    try {
        text = composeMessage(message);
    } catch (const std::runtime_error&) {
        // Refused only for a date a header cannot carry.
        if (message.date.isValid() && message.date.date().year() <= 9999) std::abort();
        return 0;
    }
    const std::string headers = text.substr(0, text.find("\r\n\r\n"));
    const auto lines = pravolix::mail::test::headerLines(headers);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.size() > 998 || line.find_first_of("\r\n") != std::string::npos) std::abort();
        if (line.find_first_not_of(" \t") == std::string::npos) std::abort();
        const bool continuation = line.front() == ' ' || line.front() == '\t';
        if (i == 0 && continuation) std::abort();
    }
    // Each header with the lines that continue it.
    std::vector<std::string> whole;
    for (const auto& line : lines) {
        if (line.front() == ' ' || line.front() == '\t')
            whole.back() += "\r\n" + line;
        else
            whole.push_back(line);
    }
    if (whole.size() != 5) std::abort();
    checkMailbox(whole[0], "From", "Pravolix S/N: " + message.deviceSerial);
    if (!message.recipientName.empty()) checkMailbox(whole[2], "To", message.recipientName);
    return 0;
}
