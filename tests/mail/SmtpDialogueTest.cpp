/*
 * Checks the SMTP dialogue of SendEmail line by line against scripted replies: what the client
 * sends, in which order, and which error text comes out. Each DialogueCase runs twice, over a
 * loopback socket with ScriptedSmtpServer and from memory with MemoryTransport, and both runs must
 * match the same expectations; a case with a dropped connection runs over the socket only. The
 * single tests below the table cover what it does not hold: timeouts, a refused connection,
 * repeated calls, a password echoed in another encoding, and the message bytes.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "MailFixtures.h"
#include "MemoryTransport.h"
#include "ScriptedSmtpServer.h"
#include "SendEmail.h"

namespace pravolix::mail {
namespace {

using test::ScriptedSmtpServer;
using Lines = std::vector<std::string>;

using test::kPassword;
// AUTH LOGIN carries user and password in base64, so these are the forms that appear among the
// client's lines and that a server may echo.
const std::string kPassword64 = "czNjcmV0IQ==";          // base64 of kPassword
const std::string kUser64 = "cHVtcEBsYWIuZXhhbXBsZQ==";  // base64 of pump@lab.example

// The client's lines of the plain dialogue.
const std::string kEhlo = "EHLO bench-pc", kHelo = "HELO bench-pc", kAuth = "AUTH LOGIN",
                  kRset = "RSET", kMail = "MAIL FROM:<monitor@lab.example>",
                  kRcpt = "RCPT TO:<alarm@lab.example>", kData = "DATA", kQuit = "QUIT",
                  kMessage = "<message>";
// Server replies that let the dialogue go on.
const std::string r220 = "220 mail.lab.example ESMTP", r250 = "250 OK",
                  rEhlo = "250-mail.lab.example\r\n250-SIZE 1000000\r\n250 AUTH LOGIN PLAIN",
                  rUser = "334 VXNlcm5hbWU6", rPass = "334 UGFzc3dvcmQ6",
                  r235 = "235 Authentication successful", r354 = "354 End data with .";

SmtpServer serverAt(std::uint16_t port, TlsMode tls = TlsMode::WhenOffered) {
    return test::localServer(port, tls, 2000);
}

WarningMessage warning() { return test::standardMessage(); }

// What SendEmail raised ("" when it returned normally).
std::string errorOf(const SmtpServer& server) {
    // Only runtime_error is turned into text. An exception of another type passes through and
    // fails the test instead of being compared.
    try {
        SendEmail(server, warning());
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

// Both forms are searched because a server can quote back either the password itself or the base64
// line it received.
void expectNoSecret(const std::string& text) {
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
    EXPECT_EQ(text.find(kPassword64), std::string::npos) << text;
}

// 127.0.0.2 is a host other than the local machine's names for the client,
// while the test's traffic still stays on this machine.
const std::string kOtherHost = "127.0.0.2";

// The cases are filled in by position, so a new field belongs at the end with a default.
// replies[0] is the greeting and replies[n] answers the n-th line sent. A full delivery therefore
// has ten replies and ten sent lines: the greeting answers nothing, and QUIT gets no answer.
struct DialogueCase {
    std::string name;
    Lines replies;
    Lines expectedSent;
    std::string expectedError;  // "" for success
    TlsMode tls = TlsMode::WhenOffered;
    std::string host = "127.0.0.1";
};

// googletest finds this by argument-dependent lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const DialogueCase& c, std::ostream* out) { *out << c.name; }

class Dialogue : public testing::TestWithParam<DialogueCase> {};

// QUIT is expected after a refusal at any step, even a refused greeting. The dropped connection is
// the exception: its expected lines stop at the user name, since nobody is left to read a QUIT.
TEST_P(Dialogue, SendsTheFixedStepsAndQuitsAfterEveryOutcome) {
    const DialogueCase& c = GetParam();
    ScriptedSmtpServer server(c.replies, c.host);
    SmtpServer settings = serverAt(server.port(), c.tls);
    settings.host = c.host;
    const std::string error = errorOf(settings);
    EXPECT_EQ(error, c.expectedError);
    // received() waits for the connection to end, so it has to come after SendEmail has returned
    // or thrown; called earlier, it would wait for a client that has not come yet.
    EXPECT_EQ(server.received(), c.expectedSent);
    expectNoSecret(error);
}

// The same replies from memory (the fuzzer's path): the session speaks the
// same lines and ends with the same error as over the socket.
TEST_P(Dialogue, TheSameRepliesFromMemoryGiveTheSameDialogue) {
    const DialogueCase& c = GetParam();
    Lines replies;
    for (const std::string& reply : c.replies) {
        if (reply == ScriptedSmtpServer::kDrop)
            GTEST_SKIP() << "a dropped connection is the socket's";
        // ScriptedSmtpServer adds this line end when it sends; here the replies must bring it
        // along.
        replies.push_back(reply + "\r\n");
    }
    // No socket is opened in this test, so the port has no bearing on the result.
    SmtpServer settings = serverAt(25, c.tls);
    settings.host = c.host;
    auto sent = std::make_shared<test::MemoryTransport::Sent>();
    std::string error;
    try {
        SendEmail(settings, warning(),
                  std::make_unique<test::MemoryTransport>(replies, sent, false));
    } catch (const std::runtime_error& failure) {
        error = failure.what();
    }
    EXPECT_EQ(error, c.expectedError);
    Lines lines;
    // Commands are recorded without a line end while the message contains some. That tells them
    // apart, and the message is replaced by the same marker the scripted server uses, so one
    // expected list fits both tests.
    for (const auto& line : *sent)
        lines.push_back(line.text.find('\n') == std::string::npos ? line.text : kMessage);
    EXPECT_EQ(lines, c.expectedSent);
}

// The lines of a complete delivery. A message refused after the dot expects them too, because by
// then everything but QUIT has been sent.
const Lines kHappySent{kEhlo, kAuth, kUser64, kPassword64, kRset,
                       kMail, kRcpt, kData,   kMessage,    kQuit};
const std::string rEhloTls = "250-mail.lab.example\r\n250-STARTTLS\r\n250 AUTH LOGIN";
const std::string kStartTls = "STARTTLS";
// Compared in full, so a change to the client's wording has to be made here as well. It is
// expected for the other host only, both after an EHLO without STARTTLS and after the fallback to
// HELO.
const std::string kNoTlsOffered =
    "The mail server offered no TLS (STARTTLS), so the password was not sent. Choose TLS "
    "\"Off\" in the mail server settings to send it without encryption";

// A script ends with the reply that stops the dialogue. In SenderRefused the 553 is replies[6],
// which answers the sixth line, MAIL FROM, so QUIT follows as the seventh. An error to EHLO leads
// to HELO and an error to RSET is passed over. Expected errors lose the reply code on each line
// and join the lines with LF; a bare "535" stays as it is. A masked secret is eight stars whatever
// its length: the 7 characters of s3cret! and the 12 of its base64 look alike. Case names become
// test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Replies, Dialogue,
    testing::Values(
        DialogueCase{"Accepted",
                     {r220, rEhlo, rUser, rPass, r235, r250, r250, r250, r354, r250},
                     kHappySent,
                     ""},
        DialogueCase{
            "MultiLineGreetingAndRecipient251",
            {"220-mail.lab.example\r\n220-busy but fine\r\n220 ready", rEhlo, rUser, rPass, r235,
             "500 RSET means nothing here", r250, "251 User not local; will forward", r354, r250},
            kHappySent,
            ""},
        DialogueCase{
            "GreetingRefused", {"554 No SMTP service here"}, {kQuit}, "No SMTP service here"},
        DialogueCase{"EhloErrorThenHeloThenLogin",
                     {r220, "502 EHLO not implemented", r250, rUser, rPass, r235, r250, r250, r250,
                      r354, r250},
                     {kEhlo, kHelo, kAuth, kUser64, kPassword64, kRset, kMail, kRcpt, kData,
                      kMessage, kQuit},
                     ""},
        DialogueCase{"HeloRefused",
                     {r220, "451 4.3.0 try again", "501 Syntax: HELO hostname"},
                     {kEhlo, kHelo, kQuit},
                     "Syntax: HELO hostname"},
        DialogueCase{"LoginNotAdvertisedButSent",
                     {r220, "250-mail.lab.example\r\n250 AUTH PLAIN",
                      "504 5.5.4 Unrecognized authentication type"},
                     {kEhlo, kAuth, kQuit},
                     "5.5.4 Unrecognized authentication type"},
        DialogueCase{"CredentialsRefusedEchoingThePassword",
                     {r220, rEhlo, rUser, rPass,
                      "535-5.7.8 Password s3cret! (czNjcmV0IQ==) rejected\r\n535 5.7.8 Try again"},
                     {kEhlo, kAuth, kUser64, kPassword64, kQuit},
                     "5.7.8 Password ******** (********) rejected\n5.7.8 Try again"},
        DialogueCase{"SenderRefused",
                     {r220, rEhlo, rUser, rPass, r235, r250, "553 Sender not allowed"},
                     {kEhlo, kAuth, kUser64, kPassword64, kRset, kMail, kQuit},
                     "Sender not allowed"},
        DialogueCase{"RecipientRefused",
                     {r220, rEhlo, rUser, rPass, r235, r250, r250, "550 5.1.1 No such user"},
                     {kEhlo, kAuth, kUser64, kPassword64, kRset, kMail, kRcpt, kQuit},
                     "5.1.1 No such user"},
        DialogueCase{"RecipientRefusedInUtf8KeepsQuotesAndTab",
                     {r220, rEhlo, rUser, rPass, r235, r250, r250,
                      "550 5.1.1 \u201calarm\u201d\tunknown \u2013 \u00e9t\u00e9"},
                     {kEhlo, kAuth, kUser64, kPassword64, kRset, kMail, kRcpt, kQuit},
                     "5.1.1 \u201calarm\u201d\tunknown \u2013 \u00e9t\u00e9"},
        DialogueCase{"RecipientRefusedInLatin1",
                     {r220, rEhlo, rUser, rPass, r235, r250, r250, "550 Empf\xe4nger unbekannt"},
                     {kEhlo, kAuth, kUser64, kPassword64, kRset, kMail, kRcpt, kQuit},
                     "Empf\u00e4nger unbekannt"},
        DialogueCase{"DataRefused",
                     {r220, rEhlo, rUser, rPass, r235, r250, r250, r250, "554 No valid recipients"},
                     {kEhlo, kAuth, kUser64, kPassword64, kRset, kMail, kRcpt, kData, kQuit},
                     "No valid recipients"},
        DialogueCase{"MessageRefusedAfterTheDot",
                     {r220, rEhlo, rUser, rPass, r235, r250, r250, r250, r354,
                      "552 Message size exceeds limit"},
                     kHappySent,
                     "Message size exceeds limit"},
        DialogueCase{"BareCodeWithoutText", {r220, rEhlo, "535"}, {kEhlo, kAuth, kQuit}, "535"},
        DialogueCase{"DroppedMidDialogue",
                     {r220, rEhlo, rUser, ScriptedSmtpServer::kDrop},
                     {kEhlo, kAuth, kUser64},
                     "The remote host closed the connection"},
        DialogueCase{"RequiredButNotOffered",
                     {r220, rEhlo},
                     {kEhlo, kQuit},
                     "The mail server does not offer STARTTLS, which the TLS setting requires; "
                     "the password was not sent. Choose TLS \"STARTTLS when offered\" or \"Off\" "
                     "to send without encryption",
                     TlsMode::Required},
        DialogueCase{"OffIgnoresStartTls",
                     {r220, rEhloTls, rUser, rPass, r235, r250, r250, r250, r354, r250},
                     kHappySent,
                     "",
                     TlsMode::Off},
        DialogueCase{"StartTlsRefusedNamesTheWayPast",
                     {r220, rEhloTls, "454 4.7.0 TLS not available due to temporary reason"},
                     {kEhlo, kStartTls, kQuit},
                     "The mail server refused STARTTLS (4.7.0 TLS not available due to temporary "
                     "reason). Choose TLS \"Off\" in the mail server settings to send without "
                     "encryption"},
        // Plain text behind the 220 would be read as the replies inside TLS.
        DialogueCase{"PlainTextBehindTheStartTls220IsRefused",
                     {r220, rEhloTls, "220 go ahead\r\n250-forged\r\n250 AUTH LOGIN"},
                     {kEhlo, kStartTls, kQuit},
                     "The mail server sent unencrypted data right after agreeing to STARTTLS; the "
                     "connection was closed and the password was not sent"},
        DialogueCase{"OtherHostWithoutStartTlsGetsNoPasswordByDefault",
                     {r220, rEhlo},
                     {kEhlo, kQuit},
                     kNoTlsOffered,
                     TlsMode::WhenOffered,
                     kOtherHost},
        DialogueCase{"OtherHostAfterHeloGetsNoPasswordByDefault",
                     {r220, "502 EHLO not implemented", r250},
                     {kEhlo, kHelo, kQuit},
                     kNoTlsOffered,
                     TlsMode::WhenOffered,
                     kOtherHost},
        DialogueCase{"OtherHostRequiredNamesOnlyOff",
                     {r220, rEhlo},
                     {kEhlo, kQuit},
                     "The mail server does not offer STARTTLS, which the TLS setting requires; "
                     "the password was not sent. Choose TLS \"Off\" to send without encryption",
                     TlsMode::Required,
                     kOtherHost},
        DialogueCase{"OtherHostWithOffKeepsThePlainDialogue",
                     {r220, rEhlo, rUser, rPass, r235, r250, r250, r250, r354, r250},
                     kHappySent,
                     "",
                     TlsMode::Off,
                     kOtherHost}),
    [](const testing::TestParamInfo<DialogueCase>& info) { return info.param.name; });

// kSilent keeps the connection open without a word, so it is the client's own timer that ends the
// wait. QUIT is still expected, as after a refusal.
TEST(DialogueTimeout, NoGreetingIsTreatedAsARefusedReply) {
    ScriptedSmtpServer server({ScriptedSmtpServer::kSilent});
    SmtpServer settings = serverAt(server.port());
    // The value returns in the error text below, so both must change together.
    settings.replyTimeoutMs = 300;
    EXPECT_EQ(errorOf(settings), "The mail server did not reply within 300 ms");
    EXPECT_EQ(server.received(), Lines{kQuit});
}

// No connection comes about, so the text is that of the socket and not of a server reply.
TEST(DialogueConnect, NothingListeningGivesTheSocketsDescription) {
    EXPECT_EQ(errorOf(serverAt(test::closedPort())), "Connection refused");
}

// Two servers, each with its own script and one connection. The second call must log in from the
// start and send the full list of lines, which would differ if any state of the refused login were
// carried over.
TEST(DialogueRepeat, AFailedCallLeavesNothingForTheNextOne) {
    ScriptedSmtpServer refusing({r220, rEhlo, rUser, rPass, "535 no"});
    ScriptedSmtpServer accepting({r220, rEhlo, rUser, rPass, r235, r250, r250, r250, r354, r250});
    EXPECT_EQ(errorOf(serverAt(refusing.port())), "no");
    EXPECT_EQ(errorOf(serverAt(accepting.port())), "");
    EXPECT_EQ(accepting.received(), kHappySent);
}

// A server that speaks Latin-1 echoes a password typed in UTF-8 in its own
// bytes; the error text, made UTF-8, would show it as typed.
TEST(DialogueSecrets, APasswordEchoedInLatin1IsHiddenToo) {
    // The escape \xe4 is the single Latin-1 byte for a-umlaut and ends there because "s" is no hex
    // digit. The password set below holds the same letter as two UTF-8 bytes, so a plain byte
    // search in the raw reply would not find it.
    ScriptedSmtpServer server({r220, rEhlo, rUser, rPass, "535 5.7.8 Kennwort p\xe4sswort falsch"});
    SmtpServer settings = serverAt(server.port());
    settings.password = "p\u00e4sswort";
    EXPECT_EQ(errorOf(settings), "5.7.8 Kennwort ******** falsch");
    // Five lines: EHLO, AUTH LOGIN, user, password and QUIT. Only the count is compared, since
    // this password has a base64 form of its own.
    EXPECT_EQ(server.received().size(), 5u);
}

TEST(DialogueMessage, ServerGetsTheComposedMessageDotStuffed) {
    ScriptedSmtpServer server({r220, rEhlo, rUser, rPass, r235, r250, r250, r250, r354, r250});
    WarningMessage message = warning();
    message.body = ".hidden\r\nsecond";
    // Called directly and not through errorOf, which sends the unchanged standard message; an
    // exception here fails the test.
    SendEmail(serverAt(server.port()), message);
    const std::string& received = server.message();
    // The server stores the lines as they came and leaves out the closing ".". Equality therefore
    // means that composeMessage already doubles leading dots and ends with CR LF, and that the
    // final dot is added outside it.
    EXPECT_EQ(received, composeMessage(message));
    // The empty line ends the headers, so this pins the first body line: ".hidden" travels as
    // "..hidden", while "second" has no leading dot and stays unchanged.
    EXPECT_NE(received.find("\r\n\r\n..hidden\r\nsecond\r\n"), std::string::npos) << received;
}

}  // namespace
}  // namespace pravolix::mail
