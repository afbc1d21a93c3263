// Servers that echo the secret, flood the client or talk plain text where
// TLS was agreed.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QElapsedTimer>

#include "MailFixtures.h"
#include "ScriptedSmtpServer.h"
#include "SendEmail.h"

namespace pravolix::mail {
namespace {

using test::ScriptedSmtpServer;
using Lines = std::vector<std::string>;

const std::string kTooLong =
    "The mail server's reply ran over 512 lines or 64 KiB; the connection was closed";

// What SendEmail raised ("" when it returned normally).
std::string errorOf(const SmtpServer& server) {
    try {
        SendEmail(server, test::standardMessage());
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

struct EchoCase {
    std::string name;
    std::string password;
    std::string refusal;  // the server's answer to the password
    std::string expectedError;
};

void PrintTo(const EchoCase& c, std::ostream* out) { *out << c.name; }

class EchoedSecret : public testing::TestWithParam<EchoCase> {};

TEST_P(EchoedSecret, IsHiddenInEveryFormAndTheRestStaysAsSent) {
    const EchoCase& c = GetParam();
    ScriptedSmtpServer server(
        {"220 ready", "250 ok", "334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6", c.refusal});
    SmtpServer settings = test::localServer(server.port(), TlsMode::Off, 2000);
    settings.password = c.password;
    EXPECT_EQ(errorOf(settings), c.expectedError);
}

INSTANTIATE_TEST_SUITE_P(
    Echoes, EchoedSecret,
    testing::Values(
        // Replacing "*" by "********" used to find its own stars for ever.
        EchoCase{"StarPassword", "*", "535 5.7.8 * is wrong (Kg==)",
                 "5.7.8 ******** is wrong (********)"},
        EchoCase{"StarsPassword", "**", "535 ** Kio= Kio x**x", "******** ******** ******** x**x"},
        // Short passwords are hidden only as words of their own.
        EchoCase{"OneLetterKeepsTheWords", "a", "535 5.7.8 Authentication failed: a (YQ== YQ)",
                 "5.7.8 Authentication failed: ******** (******** ********)"},
        EchoCase{"UnpaddedBase64", "s3cret!", "535 got czNjcmV0IQ, expected more",
                 "got ********, expected more"},
        EchoCase{"Base64SplitOverTwoLines", "s3cret!",
                 "535-5.7.8 got czNjcm\r\n535 V0IQ== from you", "5.7.8 got ******** from you"},
        EchoCase{"PlainSplitOverTwoLines", "s3cret!", "535-5.7.8 got s3c\r\n535 ret! from you",
                 "5.7.8 got ******** from you"},
        // "tkdw" is inside its own base64 "dGtkdw==".
        EchoCase{"PasswordInsideItsOwnBase64", "tkdw", "535 echo dGtkdw== and tkdw",
                 "echo ******** and ********"},
        EchoCase{"Utf8Password", "p\xC3\xA4ss\xE2\x82\xAC", "535 no p\xC3\xA4ss\xE2\x82\xAC",
                 "no ********"}),
    [](const testing::TestParamInfo<EchoCase>& info) { return info.param.name; });

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct FloodCase {
    std::string name;
    std::string chunk;  // sent over and over
};

void PrintTo(const FloodCase& c, std::ostream* out) { *out << c.name; }

class EndlessReply : public testing::TestWithParam<FloodCase> {};

TEST_P(EndlessReply, EndsWithAnErrorLongBeforeTheTimeOutAndWithinBoundedMemory) {
    ScriptedSmtpServer server({std::string(ScriptedSmtpServer::kFlood) + GetParam().chunk});
    [[maybe_unused]] const long peakBefore = peakResidentKiB();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(errorOf(test::localServer(server.port(), TlsMode::Off, 1000)), kTooLong);
    EXPECT_LT(clock.elapsed(), 1000);
#ifndef __SANITIZE_ADDRESS__  // its quarantine keeps freed blocks resident
    EXPECT_LT(peakResidentKiB() - peakBefore, 16 * 1024);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Floods, EndlessReply,
    testing::Values(FloodCase{"ContinuationLines", "220-still greeting you\r\n"},
                    FloodCase{"ShortLines", "220-\r\n"},
                    FloodCase{"NoLineEndAtAll", "220 abcdefghijklmnopqrstuvwxyz"}),
    [](const testing::TestParamInfo<FloodCase>& info) { return info.param.name; });

// Implicit TLS reads nothing before the handshake, so a plain-text server
// gets no further than that.
TEST(ImplicitTlsStart, PlainTextInsteadOfTheHandshakeEndsBeforeAnyCommand) {
    ScriptedSmtpServer server({"220 ready\r\n250 forged"});
    const std::string error = errorOf(test::localServer(server.port(), TlsMode::Implicit, 2000));
    EXPECT_EQ(error.rfind("TLS handshake failed", 0), 0u) << error;
    for (const auto& line : server.received()) EXPECT_NE(line.substr(0, 4), "EHLO") << line;
}

}  // namespace
}  // namespace pravolix::mail
