/*
 * Carries an SMTP dialogue over a transport: command() writes a line and readReply() gathers the
 * answer, while expect() also checks its code. Transport failures and unexpected codes end in
 * fail(), which takes the password out of the text before raising it. Replies are matched to
 * commands by order alone, so each one must be read before the next command is sent.
 */
#include "SmtpSession.h"

#include <QDeadlineTimer>
#include <stdexcept>

#include "SecretScrubber.h"
#include "SmtpSocket.h"
#include "Utf8Text.h"

namespace pravolix::mail {

SmtpSession::SmtpSession(const SmtpServer& server, const std::atomic<bool>* abandoned)
    : SmtpSession(server, std::make_unique<SmtpSocket>(server, abandoned)) {}

// Keeps a reference to `server`, which must therefore outlive the session.
SmtpSession::SmtpSession(const SmtpServer& server, std::unique_ptr<SmtpTransport> transport)
    : server_(server), transport_(std::move(transport)) {}

SmtpSession::~SmtpSession() = default;

// SendAbandoned is not caught here, so it passes through to the caller unchanged.
template <typename Step>
auto SmtpSession::throughTransport(Step step) -> decltype(step()) {
    try {
        return step();
    } catch (const TransportFailure& failure) {
        fail(failure.text);
    }
}

// Leaves the server's greeting unread. The caller takes it with readReply(), or the first command
// would get the greeting as its answer.
void SmtpSession::open() {
    throughTransport([this] { transport_->open(); });
}

void SmtpSession::startTls() {
    const SmtpReply reply = command("STARTTLS");
    if (reply.code != 220)
        fail("The mail server refused STARTTLS (" + reply.text() + ")" + kChooseTlsOff);
    // Has to come before the handshake: afterwards, bytes that arrived in the clear could no
    // longer be told from encrypted ones.
    if (transport_->anyUnread())
        fail(
            "The mail server sent unencrypted data right after agreeing to STARTTLS; the "
            "connection was closed and the password was not sent");
    throughTransport([this] { transport_->startEncryption(); });
}

SmtpReply SmtpSession::readReply() {
    // One deadline covers the whole reply, so a server sending a line now and then cannot stretch
    // the wait.
    const QDeadlineTimer deadline(server_.replyTimeoutMs);
    SmtpReplyReader reader;
    for (;;) {
        const std::string line =
            throughTransport([&] { return transport_->readLine(deadline, reader.bytesLeft()); });
        switch (reader.add(line)) {
            case SmtpReplyReader::Progress::Complete:
                return reader.reply();
            case SmtpReplyReader::Progress::TooLong:
                // fail() never returns, so control does not fall into the next case.
                fail(SmtpReplyReader::kTooLongText);
            case SmtpReplyReader::Progress::MoreLines:
                break;
        }
    }
}

SmtpReply SmtpSession::command(std::string_view line) {
    throughTransport([&] { transport_->writeLine(line); });
    return readReply();
}

SmtpReply SmtpSession::expect(std::string_view line, std::initializer_list<int> codes) {
    SmtpReply reply = command(line);
    expectReply(reply, codes);
    return reply;
}

void SmtpSession::expectReply(const SmtpReply& reply, std::initializer_list<int> codes) {
    for (const int code : codes)
        if (reply.code == code) return;
    fail(reply.text());
}

void SmtpSession::quit() noexcept { transport_->writeLastAndClose("QUIT"); }

void SmtpSession::fail(std::string text) const {
    // Hidden in the bytes as received, and again once read as UTF-8: a
    // server that echoes a password in Latin-1 shows it only after that.
    const auto forms = passwordForms(server_.password);
    throw std::runtime_error(scrubSecrets(utf8Text(scrubSecrets(text, forms)), forms));
}

}  // namespace pravolix::mail
