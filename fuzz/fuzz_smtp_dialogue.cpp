#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base64.h"
#include "MailFixtures.h"
#include "MemoryTransport.h"
#include "ScriptedSmtpServer.h"
#include "SecretScrubber.h"
#include "SendEmail.h"

using namespace pravolix::mail;

namespace {

constexpr std::size_t kMaxReplies = 24;
// EHLO, HELO, STARTTLS, EHLO, HELO, AUTH, user, password, RSET, MAIL, RCPT,
// DATA, the message, QUIT.
constexpr std::size_t kMaxLinesSent = 14;

// With PRAVOLIX_FUZZ_SMTP_SOCKET set, each input goes through the real TCP
// socket to a scripted server on 127.0.0.1 instead, for comparison (about a
// millisecond a run more, and no STARTTLS past its handshake).
const bool kOverSocket = std::getenv("PRAVOLIX_FUZZ_SMTP_SOCKET") != nullptr;

struct Input {
    SmtpServer server;
    bool local = true;
    std::vector<std::string> replies;
};

// First byte: the TLS mode (bits 0-1) and another host than this one (bit 2).
// Second: the password's length (0..15), then the password. The rest: the
// server's replies, one a line the client sends, separated by NUL bytes;
// each gets its CR LF, as a server's reply line would.
Input readInput(const std::uint8_t* data, std::size_t size) {
    Input input;
    input.server = test::localServer(25, static_cast<TlsMode>(data[0] & 3), 200);
    input.local = (data[0] & 4) == 0;
    if (!input.local) input.server.host = "192.0.2.1";
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    input.server.password = rest.substr(0, data[1] % 16);
    input.replies.emplace_back();
    for (std::size_t i = input.server.password.size(); i < rest.size(); ++i) {
        if (rest[i] == '\0' && input.replies.size() < kMaxReplies)
            input.replies.emplace_back();
        else
            input.replies.back() += rest[i];
    }
    for (auto& reply : input.replies) reply += "\r\n";
    return input;
}

// Whatever the server sent, the error keeps no form of the password long
// enough to be hidden anywhere, and is UTF-8.
void checkError(const std::string& error, const std::string& password) {
    if (QString::fromUtf8(error.data(), static_cast<qsizetype>(error.size()))
            .toUtf8()
            .toStdString() != error)
        std::abort();
    for (const auto& form : passwordForms(password))
        if (form.size() >= 4 && form.find('*') == std::string::npos &&
            error.find(form) != std::string::npos)
            std::abort();
}

// The password, and the login around it, go out in the clear only when the
// user chose TLS "Off", or to this machine when STARTTLS was not offered.
void checkSent(const test::MemoryTransport::Sent& sent, const Input& input, bool accepted) {
    if (sent.empty() || sent.size() > kMaxLinesSent || sent.back().text != "QUIT") std::abort();
    const SmtpServer& server = input.server;
    const bool clearAllowed =
        server.tls == TlsMode::Off || (server.tls == TlsMode::WhenOffered && input.local);
    const std::string login[] = {"AUTH LOGIN", base64(server.user), base64(server.password)};
    bool passwordSent = false;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto& line = sent[i];
        const bool message = i > 0 && sent[i - 1].text == "DATA";
        if (!message && line.text.find_first_of("\r\n") != std::string::npos) std::abort();
        for (const auto& secret : login)
            if (line.text == secret && !line.encrypted && !clearAllowed) std::abort();
        passwordSent = passwordSent || line.text == login[2];
    }
    // Accepted only at the end of the whole dialogue.
    if (accepted && (!passwordSent || sent.size() < 4 || sent[sent.size() - 3].text != "DATA"))
        std::abort();
}

void overSocket(const Input& input) {
    test::ScriptedSmtpServer scripted(input.replies);
    SmtpServer server = input.server;
    server.host = "127.0.0.1";
    server.port = scripted.port();
    server.connectTimeoutMs = 1000;
    try {
        SendEmail(server, test::standardMessage());
    } catch (const std::runtime_error& error) {
        checkError(error.what(), server.password);
    }
    (void)scripted.received();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt's sockets want an application object.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    Input input = readInput(data, size);
    if (input.server.password == input.server.user || input.server.password.empty()) return 0;
    if (kOverSocket) {
        // The socket's server adds its own line ends.
        for (auto& reply : input.replies) reply.resize(reply.size() - 2);
        overSocket(input);
        return 0;
    }
    auto sent = std::make_shared<test::MemoryTransport::Sent>();
    bool accepted = true;
    try {
        SendEmail(input.server, test::standardMessage(),
                  std::make_unique<test::MemoryTransport>(input.replies, sent,
                                                          input.server.tls == TlsMode::Implicit));
    } catch (const std::runtime_error& error) {
        accepted = false;
        checkError(error.what(), input.server.password);
    }
    checkSent(*sent, input, accepted);
    return 0;
}
