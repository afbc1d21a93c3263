#include "SmtpSession.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <algorithm>
#include <stdexcept>

#include "SecretScrubber.h"
#include "Utf8Text.h"

namespace pravolix::mail {

namespace {

constexpr const char* kChooseOff =
    ". Choose TLS \"Off\" in the mail server settings to send without encryption";

int sliceOf(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::min<qint64>(deadline.remainingTime(), SmtpSession::kSliceMs));
}

// A slice that ran out leaves the socket connected with a time-out error;
// anything else is the real end of the wait.
bool onlyTheSliceRanOut(const QSslSocket& socket) {
    return socket.state() == QAbstractSocket::ConnectedState &&
           socket.error() == QAbstractSocket::SocketTimeoutError;
}

}  // namespace

SmtpSession::SmtpSession(const SmtpServer& server, const std::atomic<bool>* abandoned)
    : server_(server), abandoned_(abandoned) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!server_.extraTrustedCertificates.isEmpty())
        tls.addCaCertificates(server_.extraTrustedCertificates);
    socket_.setSslConfiguration(tls);
    // Room for one whole reply and its last line end, no more: a server that
    // floods us is caught by the reply bound, not by our memory.
    socket_.setReadBufferSize(static_cast<qint64>(SmtpReplyReader::kMaxBytes) + 2);
}

SmtpSession::~SmtpSession() { socket_.abort(); }

void SmtpSession::open() {
    const QString host =
        QString::fromLatin1(server_.host.data(), static_cast<qsizetype>(server_.host.size()));
    if (server_.tls == TlsMode::Implicit)
        socket_.connectToHostEncrypted(host, server_.port);
    else
        socket_.connectToHost(host, server_.port);
    // Qt drops a connection attempt whose wait ran out, so this one wait
    // cannot be cut into slices.
    if (!socket_.waitForConnected(server_.connectTimeoutMs)) {
        const std::string reason = socketError();
        socket_.abort();
        fail(reason);
    }
    stopWhenAbandoned();
    if (server_.tls == TlsMode::Implicit) requireEncrypted();
}

void SmtpSession::stopWhenAbandoned() const {
    if (isAbandoned()) throw SendAbandoned{};
}

bool SmtpSession::waitForEncrypted() {
    const QDeadlineTimer deadline(server_.replyTimeoutMs);
    for (;;) {
        stopWhenAbandoned();
        if (socket_.isEncrypted() || socket_.waitForEncrypted(sliceOf(deadline))) return true;
        if (deadline.hasExpired() || !socket_.sslHandshakeErrors().isEmpty() ||
            socket_.state() != QAbstractSocket::ConnectedState)
            return false;
    }
}

void SmtpSession::requireEncrypted() {
    if (waitForEncrypted()) return;
    handshakeFailed_ = true;
    const QList<QSslError> errors = socket_.sslHandshakeErrors();
    if (errors.isEmpty()) fail("TLS handshake failed: " + socketError());
    fail("The mail server's certificate failed verification (" +
         errors.first().errorString().toStdString() + ")" + kChooseOff);
}

void SmtpSession::startTls() {
    const SmtpReply reply = command("STARTTLS");
    if (reply.code != 220)
        fail("The mail server refused STARTTLS (" + reply.text() + ")" + kChooseOff);
    if (socket_.bytesAvailable() > 0)
        fail(
            "The mail server sent unencrypted data right after agreeing to STARTTLS; the "
            "connection was closed and the password was not sent");
    socket_.startClientEncryption();
    requireEncrypted();
}

std::string SmtpSession::socketError() const {
    return socket_.errorString().toUtf8().toStdString();
}

std::string SmtpSession::timeoutText() const {
    const int ms = server_.replyTimeoutMs;
    return "The mail server did not reply within " +
           (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
}

void SmtpSession::sendLine(std::string_view line) {
    socket_.write(line.data(), static_cast<qint64>(line.size()));
    socket_.write("\r\n", 2);
}

std::string SmtpSession::readLine(const QDeadlineTimer& deadline, std::size_t maxBytes) {
    while (!socket_.canReadLine()) {
        if (static_cast<std::size_t>(socket_.bytesAvailable()) > maxBytes)
            fail(SmtpReplyReader::kTooLongText);
        if (socket_.state() != QAbstractSocket::ConnectedState) fail(socketError());
        if (deadline.hasExpired()) fail(timeoutText());
        stopWhenAbandoned();
        if (!socket_.waitForReadyRead(sliceOf(deadline)) &&
            socket_.state() != QAbstractSocket::ConnectedState) {
            fail(socketError());
        }
    }
    // One byte more than allowed is enough to tell the line is too long.
    return socket_.readLine(static_cast<qint64>(maxBytes) + 2).toStdString();
}

SmtpReply SmtpSession::readReply() {
    const QDeadlineTimer deadline(server_.replyTimeoutMs);
    SmtpReplyReader reader;
    for (;;) {
        switch (reader.add(readLine(deadline, reader.bytesLeft()))) {
            case SmtpReplyReader::Progress::Complete:
                return reader.reply();
            case SmtpReplyReader::Progress::TooLong:
                fail(SmtpReplyReader::kTooLongText);
            case SmtpReplyReader::Progress::MoreLines:
                break;
        }
    }
}

SmtpReply SmtpSession::command(std::string_view line) {
    sendLine(line);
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

void SmtpSession::quit() noexcept {
    if (!handshakeFailed_ && !isAbandoned() && socket_.state() == QAbstractSocket::ConnectedState) {
        sendLine("QUIT");
        const QDeadlineTimer deadline(server_.replyTimeoutMs);
        while (socket_.bytesToWrite() > 0 && !isAbandoned() &&
               !socket_.waitForBytesWritten(sliceOf(deadline)) && !deadline.hasExpired() &&
               onlyTheSliceRanOut(socket_)) {
        }
    }
    socket_.abort();
}

void SmtpSession::fail(std::string text) const {
    throw std::runtime_error(utf8Text(scrubSecrets(text, passwordForms(server_.password))));
}

}  // namespace pravolix::mail
