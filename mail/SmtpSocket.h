#pragma once

#include <QSslSocket>
#include <atomic>

#include "MailTypes.h"
#include "SmtpTransport.h"

namespace pravolix::mail {

// The SMTP session's TCP connection, spoken synchronously on the calling
// thread: every wait is a blocking waitFor* call bounded by the server's
// time-outs. Replies, the handshake and the last flush are waited for in
// short slices, so that setting `abandoned` ends the send within one slice
// (by SendAbandoned); only the TCP connect itself waits its whole bound.
class SmtpSocket : public SmtpTransport {
public:
    static constexpr int kSliceMs = 50;

    SmtpSocket(const SmtpServer& server, const std::atomic<bool>* abandoned);
    ~SmtpSocket() override;
    SmtpSocket(const SmtpSocket&) = delete;
    SmtpSocket& operator=(const SmtpSocket&) = delete;

    void open() override;
    void writeLine(std::string_view line) override;
    std::string readLine(const QDeadlineTimer& deadline, std::size_t maxBytes) override;
    bool anyUnread() const override { return socket_.bytesAvailable() > 0; }
    void startEncryption() override;
    void writeLastAndClose(std::string_view line) noexcept override;

private:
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
