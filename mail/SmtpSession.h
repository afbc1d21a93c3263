#pragma once

#include <QDeadlineTimer>
#include <QSslSocket>
#include <atomic>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Base64.h"
#include "MailTypes.h"
#include "SmtpReply.h"

namespace pravolix::mail {

// Raised out of a send that was abandoned; it reaches no user.
struct SendAbandoned {};

// One connection to the mail server, spoken synchronously on the calling
// thread: every wait is a blocking waitFor* call bounded by the server's
// time-outs. Replies, the handshake and the last flush are waited for in
// short slices, so that setting `abandoned` ends the send within one slice
// (by SendAbandoned); only the TCP connect itself waits its whole bound.
// Errors leave as std::runtime_error with UTF-8 text from which the password
// has been removed.
class SmtpSession {
public:
    static constexpr int kSliceMs = 50;

    explicit SmtpSession(const SmtpServer& server, const std::atomic<bool>* abandoned = nullptr);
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
    bool waitForEncrypted();
    void stopWhenAbandoned() const;
    bool isAbandoned() const { return abandoned_ && abandoned_->load(); }
    std::string timeoutText() const;
    std::string socketError() const;

    const SmtpServer& server_;
    const std::atomic<bool>* abandoned_;
    QSslSocket socket_;
    bool handshakeFailed_ = false;
};

}  // namespace pravolix::mail
