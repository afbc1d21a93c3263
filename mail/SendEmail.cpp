/*
 * Delivers one warning mail over SMTP in a single blocking call. The address checks and
 * composeMessage run first, then the session opens and converse leads the dialogue: greeting,
 * EHLO, TLS decision, login, envelope, text. Each step depends on the reply to the one before, and
 * the SmtpSession carries the connection through all of them.
 */
#include "SendEmail.h"

#include <QHostInfo>

#include "Base64.h"
#include "SmtpSession.h"
#include "SmtpSocket.h"

namespace pravolix::mail {

namespace {

// The configured name wins, then the machine's own; "localhost" fills in because EHLO needs an
// argument.
std::string localHostName(const SmtpServer& server) {
    if (!server.localHostName.empty()) return server.localHostName;
    const std::string name = QHostInfo::localHostName().toLatin1().toStdString();
    return name.empty() ? "localhost" : name;
}

// EHLO, and HELO only when EHLO was not answered with 250.
SmtpReply greet(SmtpSession& session, const std::string& hostName) {
    SmtpReply reply = session.command("EHLO " + hostName);
    if (reply.code != 250) reply = session.expect("HELO " + hostName, {250});
    return reply;
}

// Decides whether the dialogue may go on to the login. It has to run after the first greeting,
// whose reply lists the extensions, and before AUTH LOGIN, which sends the password merely
// base64-encoded.
void protect(SmtpSession& session, const SmtpServer& server, const SmtpReply& ehlo,
             const std::string& hostName) {
    if (server.tls == TlsMode::Off || server.tls == TlsMode::Implicit) return;
    const bool offered = ehlo.code == 250 && ehlo.offers("STARTTLS");
    if (offered) {
        session.startTls();
        // What the server said before TLS no longer counts after the handshake, so the client
        // introduces itself again.
        greet(session, hostName);
        return;
    }
    // A missing offer may also be a stripped one: the password leaves the
    // machine in the clear only when the user chose so.
    const bool local = isLocalHost(server.host);
    if (server.tls == TlsMode::Required) {
        session.fail(std::string("The mail server does not offer STARTTLS, which the TLS setting "
                                 "requires; the password was not sent. Choose TLS ") +
                     (local ? "\"STARTTLS when offered\" or \"Off\"" : "\"Off\"") +
                     " to send without encryption");
    }
    // Reached in WhenOffered mode without an offer: a local host passes and the dialogue goes on
    // unencrypted.
    if (!local) {
        session.fail(
            "The mail server offered no TLS (STARTTLS), so the password was not sent. Choose "
            "TLS \"Off\" in the mail server settings to send it without encryption");
    }
}

void converse(SmtpSession& session, const SmtpServer& server, const WarningMessage& message,
              const std::string& text) {
    const std::string hostName = localHostName(server);
    session.expectReply(session.readReply(), {220});
    protect(session, server, greet(session, hostName), hostName);

    // LOGIN is sent whether or not the server lists it.
    session.expect("AUTH LOGIN", {334});
    session.expect(base64(server.user), {334});
    session.expect(base64(server.password), {235});

    // The reply code is not looked at, so a server that refuses RSET still gets the mail.
    session.command("RSET");
    session.expect("MAIL FROM:<" + message.senderAddress + ">", {250});
    // 251 means the recipient is not local but the server will forward the mail.
    session.expect("RCPT TO:<" + message.recipientAddress + ">", {250, 251});
    session.expect("DATA", {354});
    // The text ends with CR LF, so the dot starts a line of its own and marks the end of the data.
    session.expect(text + ".", {250});
}

}  // namespace

void SendEmail(const SmtpServer& server, const WarningMessage& message,
               const std::atomic<bool>* abandoned) {
    SendEmail(server, message, std::make_unique<SmtpSocket>(server, abandoned));
}

void SendEmail(const SmtpServer& server, const WarningMessage& message,
               std::unique_ptr<SmtpTransport> transport) {
    if (!addressUsable(message.recipientAddress)) return;
    requireSafeAddress(message.recipientAddress, "recipient");
    requireSafeAddress(message.senderAddress, "sender");
    // Composed before connecting, so an invalid date raises without any contact with the server.
    const std::string text = composeMessage(message);

    SmtpSession session(server, std::move(transport));
    // Outside the try block: when opening fails, no QUIT is attempted here.
    session.open();
    try {
        converse(session, server, message, text);
    } catch (...) {
        session.quit();
        throw;
    }
    session.quit();
}

}  // namespace pravolix::mail
