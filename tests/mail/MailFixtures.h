#pragma once

#include <QTimeZone>
#include <string>

#include "MailTypes.h"

namespace pravolix::mail::test {

inline const std::string kUser = "pump@lab.example";
inline const std::string kPassword = "s3cret!";

// The warning of the tests: a fixed date, recipient and serial.
inline WarningMessage standardMessage() {
    WarningMessage message;
    message.recipientName = "Lab Alarm";
    message.recipientAddress = "alarm@lab.example";
    message.senderAddress = "monitor@lab.example";
    message.deviceSerial = "PX1234";
    message.body = "Vacuum Warning. Vacuum level = 512 mm Hg";
    message.date = QDateTime(QDate(2024, 2, 6), QTime(9, 5, 7), QTimeZone(3600));
    return message;
}

// A server on 127.0.0.1 with the tests' account and a fixed local host name.
inline SmtpServer localServer(std::uint16_t port, TlsMode tls, int replyTimeoutMs) {
    SmtpServer server;
    server.host = "127.0.0.1";
    server.port = port;
    server.user = kUser;
    server.password = kPassword;
    server.tls = tls;
    server.localHostName = "bench-pc";
    server.replyTimeoutMs = replyTimeoutMs;
    return server;
}

}  // namespace pravolix::mail::test
