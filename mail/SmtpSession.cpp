#include "SmtpSession.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <cctype>
#include <stdexcept>

namespace pravolix::mail {

namespace {

// Server replies and socket texts are single-byte; errors carry UTF-8.
std::string latin1ToUtf8(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))
        .toUtf8()
        .toStdString();
}

void replaceAll(std::string& text, const std::string& secret) {
    if (secret.empty()) return;
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
        text.replace(at, secret.size(), "********");
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string base64(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size())).toBase64().toStdString();
}

bool SmtpReply::offers(std::string_view keyword) const {
    for (const auto& line : lines) {
        const std::string_view first = std::string_view(line).substr(0, line.find(' '));
        if (first.size() != keyword.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < first.size(); ++i)
            same = same && std::toupper(static_cast<unsigned char>(first[i])) == keyword[i];
        if (same) return true;
    }
    return false;
}

SmtpSession::SmtpSession(const SmtpServer& server) : server_(server) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!server_.extraTrustedCertificates.isEmpty())
        tls.addCaCertificates(server_.extraTrustedCertificates);
    socket_.setSslConfiguration(tls);
}

SmtpSession::~SmtpSession() { socket_.abort(); }

void SmtpSession::open() {
    const QString host =
        QString::fromLatin1(server_.host.data(), static_cast<qsizetype>(server_.host.size()));
    if (server_.tls == TlsMode::Implicit)
        socket_.connectToHostEncrypted(host, server_.port);
    else
        socket_.connectToHost(host, server_.port);
    if (!socket_.waitForConnected(server_.connectTimeoutMs)) {
        const std::string reason = socketError();
        socket_.abort();
        fail(reason);
    }
    if (server_.tls == TlsMode::Implicit) requireEncrypted();
}

void SmtpSession::requireEncrypted() {
    if (socket_.waitForEncrypted(server_.replyTimeoutMs)) return;
    handshakeFailed_ = true;
    const QList<QSslError> errors = socket_.sslHandshakeErrors();
    if (errors.isEmpty()) fail("TLS handshake failed: " + socketError());
    fail("The mail server's certificate failed verification (" +
         errors.first().errorString().toStdString() +
         "). Choose TLS \"Off\" in the mail server settings to send without encryption");
}

void SmtpSession::startTls() {
    expect("STARTTLS", {220});
    socket_.startClientEncryption();
    requireEncrypted();
}

std::string SmtpSession::socketError() const {
    return socket_.errorString().toLatin1().toStdString();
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

std::string SmtpSession::readLine(const QDeadlineTimer& deadline) {
    while (!socket_.canReadLine()) {
        if (socket_.state() != QAbstractSocket::ConnectedState) fail(socketError());
        if (deadline.hasExpired()) fail(timeoutText());
        if (!socket_.waitForReadyRead(static_cast<int>(deadline.remainingTime())) &&
            socket_.state() != QAbstractSocket::ConnectedState) {
            fail(socketError());
        }
    }
    std::string line = socket_.readLine().toStdString();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

SmtpReply SmtpSession::readReply() {
    const QDeadlineTimer deadline(server_.replyTimeoutMs);
    SmtpReply reply;
    for (;;) {
        const std::string line = readLine(deadline);
        const bool coded =
            line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]);
        reply.code = coded ? std::stoi(line.substr(0, 3)) : 0;
        reply.lines.push_back(line.size() > 4 ? line.substr(4) : std::string());
        // "250-" continues a reply; anything else ends it.
        if (!coded || line.size() < 4 || line[3] != '-') return reply;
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
    std::string text;
    for (const auto& line : reply.lines) text += (text.empty() ? "" : "\n") + line;
    // A bare code still tells the user more than an empty box.
    fail(text.empty() ? std::to_string(reply.code) : text);
}

void SmtpSession::quit() noexcept {
    if (!handshakeFailed_ && socket_.state() == QAbstractSocket::ConnectedState) {
        sendLine("QUIT");
        socket_.waitForBytesWritten(server_.replyTimeoutMs);
    }
    socket_.abort();
}

void SmtpSession::fail(std::string text) const {
    replaceAll(text, server_.password);
    replaceAll(text, base64(server_.password));
    throw std::runtime_error(latin1ToUtf8(text));
}

}  // namespace pravolix::mail
