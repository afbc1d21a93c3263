#include "WarningMailer.h"

#include <stdexcept>

namespace pravolix {

namespace {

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

WarningMailer::WarningMailer(const SettingsStore& store, mail::PasswordStore& passwords)
    : store_(store), passwords_(passwords) {}

mail::SmtpServer WarningMailer::smtpServer(const MailServerSettings& mail,
                                           const std::string& password) {
    mail::SmtpServer server;
    server.host = mail.EMHost;
    server.port = mail.EMPort;
    server.user = mail.EMUser;
    server.password = password;
    server.tls = tlsMode(mail.EMTls);
    return server;
}

mail::WarningMessage WarningMailer::warningMessage(const WarningRecipient& to,
                                                   const MailServerSettings& mail,
                                                   const std::string& text) {
    mail::WarningMessage message;
    message.recipientName = to.name;
    message.recipientAddress = to.address;
    message.senderAddress = mail.EMFrom;
    message.deviceSerial = to.deviceSerial;
    message.body = text;
    message.date = QDateTime::currentDateTime();
    return message;
}

void WarningMailer::SendEmail(const WarningRecipient& to, const std::string& text,
                              Finished finished) {
    const MailServerSettings mail = store_.loadMailServer();
    passwords_.load();
    // Without its password the server would only refuse the login, so
    // nothing is sent, each time, and the box says so.
    if (const std::string notice = passwords_.unreadNotice(); !notice.empty())
        throw std::runtime_error(notice + "; the warning e-mail was not sent");
    // Ended sends are let go here, never inside their own outcome.
    std::erase_if(sends_, [](const auto& send) { return !send->running(); });
    sends_.push_back(std::make_unique<mail::BackgroundSend>(smtpServer(mail, passwords_.password()),
                                                            warningMessage(to, mail, text),
                                                            std::move(finished)));
}

void WarningMailer::abandon() {
    for (const auto& send : sends_) send->abandon();
}

}  // namespace pravolix
