/*
 * Sends a warning through SendEmail to a real SMTP implementation and compares that server's own
 * log byte for byte. The log holds the commands as they arrived, whether TLS was on, and the
 * message content, so one string shows both the order of the dialogue and what was delivered. The
 * tests differ in the TLS the server provides, the TlsMode the client asks for, and whether the
 * client trusts the test certificate.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "MailFixtures.h"
#include "PythonSmtpServer.h"
#include "SendEmail.h"

namespace pravolix::mail {
namespace {

using test::PythonSmtpServer;
using test::TestCertificate;

using test::kPassword;
using test::kUser;

SmtpServer serverAt(std::uint16_t port, TlsMode tls) { return test::localServer(port, tls, 5000); }

// Two hard spots for the exact comparison: F6 is o-umlaut in Latin-1 and must arrive as the
// encoded word J=F6rg, and the last body line starts with a dot, which SMTP has the sender double
// and the receiver strip.
WarningMessage warning() {
    WarningMessage message = test::standardMessage();
    message.recipientName = "J\xF6rg";
    message.body += "\r\n.trailing dot line";
    return message;
}

// The log up to and including the accepted message.
const std::string kAcceptedTail =
    "> RSET\n"
    "> MAIL FROM:<monitor@lab.example>\n"
    "> RCPT TO:<alarm@lab.example>\n"
    "> DATA\n"
    "MAIL FROM monitor@lab.example\n"
    "RCPT TO alarm@lab.example\n";

// The message lines end in CR LF, the log's own marker lines in LF alone. The single dot before
// "trailing" shows that the doubling was undone on arrival.
const std::string kContent =
    "CONTENT-BEGIN\n"
    "From: \"Pravolix S/N: PX1234\" <monitor@lab.example>\r\n"
    "Subject: Message from Pravolix S/N: PX1234\r\n"
    "To: =?ISO-8859-1?Q?J=F6rg?= <alarm@lab.example>\r\n"
    "Date: Tue, 6 Feb 2024 09:05:07 +0100\r\n"
    "X-Priority: 3\r\n"
    "\r\n"
    "Vacuum Warning. Vacuum level = 512 mm Hg\r\n"
    ".trailing dot line\r\n"
    "CONTENT-END\n";

// The log without the QUIT line, which may arrive after SendEmail returned.
std::string logUntilMessage(const PythonSmtpServer& server) {
    const std::string log = server.log();
    // 12 is the length of "CONTENT-END\n", so the cut falls just behind the marker's line end.
    return log.substr(0, log.find("CONTENT-END\n") + 12);
}

TEST(RealServer, PlainDialogueDeliversTheExactMessage) {
    PythonSmtpServer server(kUser, kPassword);
    SendEmail(serverAt(server.port(), TlsMode::WhenOffered), warning());
    EXPECT_EQ(logUntilMessage(server), "> EHLO bench-pc\n> AUTH LOGIN " + kUser + "\n" +
                                           kAcceptedTail + "TLS no\n" + kContent);
}

TEST(RealServer, WrongPasswordIsRefusedWithTheServersText) {
    // The server expects "other" while the client's settings carry kPassword.
    PythonSmtpServer server(kUser, "other");
    try {
        SendEmail(serverAt(server.port(), TlsMode::WhenOffered), warning());
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "5.7.8 Authentication credentials invalid");
    }
}

// The certificate must stay declared before the server: its files have to exist when the script
// starts, and members are destroyed in reverse order, so they outlast the process.
class StartTls : public testing::Test {
protected:
    TestCertificate certificate;
    PythonSmtpServer server{kUser, kPassword, PythonSmtpServer::Tls::StartTls, &certificate};
};

TEST_F(StartTls, UntrustedCertificateStopsBeforeTheLoginAndNamesTheWayOut) {
    try {
        SendEmail(serverAt(server.port(), TlsMode::WhenOffered), warning());
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind("The mail server's certificate failed verification (", 0), 0u) << text;
        EXPECT_NE(text.find("Choose TLS \"Off\""), std::string::npos) << text;
    }
    // The password follows AUTH, so a log without that word shows that no login was begun.
    EXPECT_EQ(server.log().find("AUTH"), std::string::npos) << server.log();
}

// A second EHLO is expected because a client must forget what the server offered before TLS and
// ask again inside it.
TEST_F(StartTls, TrustedCertificateUpgradesAndGreetsAgain) {
    SmtpServer settings = serverAt(server.port(), TlsMode::Required);
    settings.extraTrustedCertificates = {certificate.certificate};
    SendEmail(settings, warning());
    EXPECT_EQ(logUntilMessage(server),
              "> EHLO bench-pc\n> STARTTLS\n> EHLO bench-pc\n> AUTH LOGIN " + kUser + "\n" +
                  kAcceptedTail + "TLS yes\n" + kContent);
}

TEST_F(StartTls, OffKeepsThePlainDialogue) {
    SendEmail(serverAt(server.port(), TlsMode::Off), warning());
    EXPECT_EQ(logUntilMessage(server), "> EHLO bench-pc\n> AUTH LOGIN " + kUser + "\n" +
                                           kAcceptedTail + "TLS no\n" + kContent);
}

// One EHLO and no STARTTLS line: the handshake comes before the greeting.
TEST(ImplicitTls, EncryptsFromTheFirstByte) {
    TestCertificate certificate;
    PythonSmtpServer server(kUser, kPassword, PythonSmtpServer::Tls::Implicit, &certificate);
    SmtpServer settings = serverAt(server.port(), TlsMode::Implicit);
    settings.extraTrustedCertificates = {certificate.certificate};
    SendEmail(settings, warning());
    EXPECT_EQ(logUntilMessage(server), "> EHLO bench-pc\n> AUTH LOGIN " + kUser + "\n" +
                                           kAcceptedTail + "TLS yes\n" + kContent);
}

}  // namespace
}  // namespace pravolix::mail
