/*
 * Drives a QSslSocket with blocking waits on the calling thread. The handshake and the reading of
 * replies loop over short slices, looking at the link, the deadline and the abandoned flag between
 * them. Failures leave as TransportFailure and an abandoned send as SendAbandoned, except from
 * writeLastAndClose(), which reports nothing. open() comes first; startEncryption() is for a
 * connection that was opened in the clear.
 */
#include "SmtpSocket.h"

#include <QSslConfiguration>
#include <algorithm>

#include "SmtpReply.h"

namespace pravolix::mail {

namespace {

int sliceOf(const QDeadlineTimer& deadline) {
    // With 120 ms left, the waits in a row are at most 50, 50 and 20 ms, so the last slice does
    // not overrun the deadline.
    return static_cast<int>(std::min<qint64>(deadline.remainingTime(), SmtpSocket::kSliceMs));
}

// A slice that ran out leaves the socket connected with a time-out error;
// anything else is the real end of the wait.
bool onlyTheSliceRanOut(const QSslSocket& socket) {
    return socket.state() == QAbstractSocket::ConnectedState &&
           socket.error() == QAbstractSocket::SocketTimeoutError;
}

}  // namespace

SmtpSocket::SmtpSocket(const SmtpServer& server, const std::atomic<bool>* abandoned)
    : server_(server), abandoned_(abandoned) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // These are added to the default authorities and do not replace them, so publicly issued
    // certificates keep working.
    if (!server_.extraTrustedCertificates.isEmpty())
        tls.addCaCertificates(server_.extraTrustedCertificates);
    socket_.setSslConfiguration(tls);
    // Room for one whole reply and its last line end, no more: a server that
    // floods us is caught by the reply bound, not by our memory.
    socket_.setReadBufferSize(static_cast<qint64>(SmtpReplyReader::kMaxBytes) + 2);
}

// abort() closes at once and drops unsent bytes, so destruction does not wait for the network.
SmtpSocket::~SmtpSocket() { socket_.abort(); }

void SmtpSocket::open() {
    const QString host =
        QString::fromLatin1(server_.host.data(), static_cast<qsizetype>(server_.host.size()));
    if (server_.tls == TlsMode::Implicit)
        socket_.connectToHostEncrypted(host, server_.port);
    else
        socket_.connectToHost(host, server_.port);
    // Qt drops a connection attempt whose wait ran out, so this one wait
    // cannot be cut into slices.
    if (!socket_.waitForConnected(server_.connectTimeoutMs)) {
        // Taken before abort(), so the text describes the failed connect.
        const std::string reason = socketError();
        socket_.abort();
        throw TransportFailure{reason};
    }
    // The connect could not watch the flag, so a send abandoned meanwhile stops here, before a
    // handshake is awaited.
    stopWhenAbandoned();
    if (server_.tls == TlsMode::Implicit) requireEncrypted();
}

void SmtpSocket::stopWhenAbandoned() const {
    if (isAbandoned()) throw SendAbandoned{};
}

// Returns false when the deadline passed, the certificate was rejected or the link ended;
// requireEncrypted() turns that into a text. A slice that merely ran out matches none of these and
// goes round again.
bool SmtpSocket::waitForEncrypted() {
    const QDeadlineTimer deadline(server_.replyTimeoutMs);
    for (;;) {
        stopWhenAbandoned();
        if (socket_.isEncrypted() || socket_.waitForEncrypted(sliceOf(deadline))) return true;
        if (deadline.hasExpired() || !socket_.sslHandshakeErrors().isEmpty() ||
            socket_.state() != QAbstractSocket::ConnectedState)
            return false;
    }
}

void SmtpSocket::requireEncrypted() {
    if (waitForEncrypted()) return;
    // Keeps writeLastAndClose() from sending its line over a link that never became properly
    // encrypted.
    handshakeFailed_ = true;
    const QList<QSslError> errors = socket_.sslHandshakeErrors();
    // Without certificate errors the cause lies elsewhere, such as a time-out or a closed link, so
    // the text does not blame the certificate.
    if (errors.isEmpty()) throw TransportFailure{"TLS handshake failed: " + socketError()};
    throw TransportFailure{"The mail server's certificate failed verification (" +
                           errors.first().errorString().toStdString() + ")" + kChooseTlsOff};
}

void SmtpSocket::startEncryption() {
    socket_.startClientEncryption();
    requireEncrypted();
}

std::string SmtpSocket::socketError() const { return socket_.errorString().toUtf8().toStdString(); }

std::string SmtpSocket::timeoutText() const {
    const int ms = server_.replyTimeoutMs;
    // 30000 reads as "30 s", while 1500 stays "1500 ms" and is not rounded.
    return "The mail server did not reply within " +
           (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
}

void SmtpSocket::writeLine(std::string_view line) {
    // Qt queues these bytes; the wait in the following readLine() or writeLastAndClose() is what
    // sends them.
    socket_.write(line.data(), static_cast<qint64>(line.size()));
    socket_.write("\r\n", 2);
}

std::string SmtpSocket::readLine(const QDeadlineTimer& deadline, std::size_t maxBytes) {
    // A whole line already in the buffer is returned even if the link has closed or the deadline
    // has passed, so a server's parting reply is not lost.
    while (!socket_.canReadLine()) {
        if (static_cast<std::size_t>(socket_.bytesAvailable()) > maxBytes)
            throw TransportFailure{SmtpReplyReader::kTooLongText};
        if (socket_.state() != QAbstractSocket::ConnectedState)
            throw TransportFailure{socketError()};
        if (deadline.hasExpired()) throw TransportFailure{timeoutText()};
        stopWhenAbandoned();
        // False with the link still up means that just the slice ran out, and the loop checks the
        // deadline and the flag again.
        if (!socket_.waitForReadyRead(sliceOf(deadline)) &&
            socket_.state() != QAbstractSocket::ConnectedState) {
            throw TransportFailure{socketError()};
        }
    }
    // One byte more than allowed is enough to tell the line is too long.
    return socket_.readLine(static_cast<qint64>(maxBytes) + 2).toStdString();
}

void SmtpSocket::writeLastAndClose(std::string_view line) noexcept {
    // Asks isAbandoned() and not stopWhenAbandoned(), because an exception leaving this noexcept
    // function would end the process.
    if (!handshakeFailed_ && !isAbandoned() && socket_.state() == QAbstractSocket::ConnectedState) {
        writeLine(line);
        const QDeadlineTimer deadline(server_.replyTimeoutMs);
        while (socket_.bytesToWrite() > 0 && !isAbandoned() &&
               !socket_.waitForBytesWritten(sliceOf(deadline)) && !deadline.hasExpired() &&
               onlyTheSliceRanOut(socket_)) {
        }
    }
    socket_.abort();
}

}  // namespace pravolix::mail
