#pragma once

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "MailTypes.h"
#include "SmtpReply.h"
#include "SmtpTransport.h"

namespace pravolix::mail {

// One SMTP dialogue over a transport: commands, their replies read within
// the server's reply time-out, and the errors. Errors leave as
// std::runtime_error with UTF-8 text from which the password has been
// removed; an abandoned send leaves as SendAbandoned.
class SmtpSession {
public:
    // Over a TCP connection to `server` (SmtpSocket).
    explicit SmtpSession(const SmtpServer& server, const std::atomic<bool>* abandoned = nullptr);
    // Over another transport: the same dialogue on other bytes.
    SmtpSession(const SmtpServer& server, std::unique_ptr<SmtpTransport> transport);
    ~SmtpSession();
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    // Raises the transport's description when no connection is made.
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
    // Runs one step of the transport; its failure leaves through fail().
    template <typename Step>
    auto throughTransport(Step step) -> decltype(step());

    const SmtpServer& server_;
    std::unique_ptr<SmtpTransport> transport_;
};

}  // namespace pravolix::mail
