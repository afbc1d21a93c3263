#pragma once

#include <QDeadlineTimer>
#include <QSslSocket>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Base64.h"
#include "MailTypes.h"
#include "SmtpReply.h"

namespace pravolix::mail {

// One connection to the mail server, spoken synchronously: every wait is a
// blocking waitFor* call bounded by the server's time-outs. Errors leave as
// std::runtime_error with UTF-8 text from which the password has been removed.
class SmtpSession {
public:
    explicit SmtpSession(const SmtpServer& server);
    ~SmtpSession();
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    // TCP connection (and the TLS handshake for implicit TLS). Raises the
    // socket's description when no connection is made.
    void open();

    SmtpReply readReply();
    SmtpReply command(std::string_view line);
    // Raises with the server's reply text when the code is not expected.
    SmtpReply expect(std::string_view line, std::initializer_list<int> codes);
    void expectReply(const SmtpReply& reply, std::initializer_list<int> codes);

    // STARTTLS and a verified handshake. Anything the server sent behind
    // its 220 is refused: it came in the clear and would otherwise be read as
    // replies inside the encrypted session.
    void startTls();

    // "QUIT", flushed, then the connection is closed without awaiting a reply.
    void quit() noexcept;

    [[noreturn]] void fail(std::string text) const;

private:
    void sendLine(std::string_view line);
    std::string readLine(const QDeadlineTimer& deadline, std::size_t maxBytes);
    void requireEncrypted();
    std::string timeoutText() const;
    std::string socketError() const;

    const SmtpServer& server_;
    QSslSocket socket_;
    bool handshakeFailed_ = false;
};

}  // namespace pravolix::mail
