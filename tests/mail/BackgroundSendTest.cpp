// A send that is let go must never keep its owner waiting, whatever the
// server does: silent after the connection, or not even taking it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "BackgroundSend.h"
#include "MailFixtures.h"
#include "ScriptedSmtpServer.h"

namespace pravolix::mail {
namespace {

using test::ScriptedSmtpServer;

// A listener whose queue is full: the kernel drops further SYNs, so a new
// connection hangs in its connect.
class FullListener {
public:
    FullListener() : listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(listener_, 0), 0);
        EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
        for (int i = 0; i < 2; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)::connect(client, reinterpret_cast<sockaddr*>(&address), length);
            clients_.push_back(client);
        }
        QTest::qWait(100);
    }
    ~FullListener() {
        for (const int client : clients_) ::close(client);
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }

private:
    int listener_;
    std::uint16_t port_ = 0;
    std::vector<int> clients_;
};

struct HangCase {
    const char* name;
    // Starts the server, kept alive in `server`; its port.
    std::function<std::uint16_t(std::shared_ptr<void>& server)> start;
};

void PrintTo(const HangCase& c, std::ostream* out) { *out << c.name; }

// The thread let go in connect still waits on its server when the test
// ends. Closed then, or by a static destructor, the server would wake it
// while the process ends and Qt's globals go; so it is never destroyed.
void keepToTheProcessEnd(std::shared_ptr<void> server) {
    static auto* kept = new std::vector<std::shared_ptr<void>>;
    kept->push_back(std::move(server));
}

class LetGo : public testing::TestWithParam<HangCase> {};

TEST_P(LetGo, WithinAFractionOfASecondAndWithoutAnOutcome) {
    std::shared_ptr<void> server;
    const std::uint16_t port = GetParam().start(server);
    std::optional<BackgroundSend::Outcome> outcome;
    auto send = std::make_unique<BackgroundSend>(
        test::localServer(port, TlsMode::Off, 30000), test::standardMessage(),
        [&](const BackgroundSend::Outcome& o) { outcome = o; });
    QTest::qWait(300);
    ASSERT_TRUE(send->running()) << "the server holds the send";
    QElapsedTimer clock;
    clock.start();
    send.reset();
    EXPECT_LT(clock.elapsed(), 1000);
    QTest::qWait(100);
    EXPECT_FALSE(outcome.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Hangs, LetGo,
    testing::Values(HangCase{"SilentAfterTheConnection",
                             [](std::shared_ptr<void>& server) {
                                 auto silent = std::make_shared<ScriptedSmtpServer>(
                                     std::vector<std::string>{ScriptedSmtpServer::kSilent});
                                 server = silent;
                                 return silent->port();
                             }},
                    HangCase{"ConnectionNeverTaken",
                             [](std::shared_ptr<void>& server) {
                                 auto full = std::make_shared<FullListener>();
                                 keepToTheProcessEnd(full);
                                 server = full;
                                 return full->port();
                             }}),
    [](const testing::TestParamInfo<HangCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravolix::mail
