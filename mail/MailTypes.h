#pragma once

#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <cstdint>
#include <string>

namespace pravolix::mail {

// How the password is protected on its way to the server.
enum class TlsMode {
    WhenOffered,  // STARTTLS when the EHLO reply offers it, else the plain dialogue
    Required,     // STARTTLS or nothing: the password is never sent in the clear
    Implicit,     // TLS from the first byte (usually port 465)
    Off,          // the plain dialogue even when STARTTLS is offered
};

struct SmtpServer {
    std::string host;
    std::uint16_t port = 25;
    std::string user;      // UTF-8, sent as typed
    std::string password;  // UTF-8, sent as typed
    TlsMode tls = TlsMode::WhenOffered;
    int connectTimeoutMs = 5000;
    // Long enough for a busy server's greeting, short enough that a dead one
    // does not freeze the window for minutes.
    int replyTimeoutMs = 30000;
    std::string localHostName;  // empty: QHostInfo::localHostName()
    QList<QSslCertificate> extraTrustedCertificates;
};

// Texts are single-byte (Latin-1) strings.
struct WarningMessage {
    std::string recipientName;
    std::string recipientAddress;
    std::string senderAddress;
    std::string deviceSerial;
    std::string body;
    QDateTime date;
    // Empty: "Message from Pravolix S/N: <serial>", as every warning has it.
    std::string subject;
};

}  // namespace pravolix::mail
