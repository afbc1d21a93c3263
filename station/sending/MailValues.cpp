/*
 * Builds the two values a mail is sent with, the server to send through and the message itself,
 * out of the settings, the password and one recipient. Both functions only fill in fields; nothing
 * here connects or checks an address.
 */
#include "MailValues.h"

namespace pravolix {
namespace {

// Auto leaves the switch and shares the last return, so TLS is then used when the server offers
// it.
mail::TlsMode tlsMode(MailTls tls) {
    switch (tls) {
        case MailTls::Required:
            return mail::TlsMode::Required;
        case MailTls::Implicit:
            return mail::TlsMode::Implicit;
        case MailTls::Off:
            return mail::TlsMode::Off;
        case MailTls::Auto:
            break;
    }
    return mail::TlsMode::WhenOffered;
}

}  // namespace

mail::SmtpServer smtpServer(const MailServerSettings& mail, const std::string& password) {
    mail::SmtpServer server;
    server.host = mail.EMHost;
    server.port = mail.EMPort;
    server.user = mail.EMUser;
    server.password = password;
    server.tls = tlsMode(mail.EMTls);
    return server;
}

mail::WarningMessage warningMessage(const WarningRecipient& to, const MailServerSettings& mail,
                                    const std::string& text) {
    mail::WarningMessage message;
    message.recipientName = to.name;
    message.recipientAddress = to.address;
    message.senderAddress = mail.EMFrom;
    message.deviceSerial = to.deviceSerial;
    message.body = text;
    message.subject = to.subject;
    // Local time, taken when the message is built and not when it is sent.
    message.date = QDateTime::currentDateTime();
    return message;
}

}  // namespace pravolix
