#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace pravolix::mail::test {

// A one-connection SMTP server on 127.0.0.1 that plays a fixed script in its
// own thread (SendEmail may block the test's thread). It sends replies[0] as
// the greeting, then the next reply for every line it receives; after a 354
// it collects the message up to "." before replying. Once the script is
// spent it only listens, until the client closes.
class ScriptedSmtpServer {
public:
    static constexpr const char* kSilent = "";      // send nothing
    static constexpr const char* kDrop = "<drop>";  // close the connection instead
    // kFlood followed by bytes: send those bytes over and over, without a line
    // end of our own, until the client closes.
    static constexpr const char* kFlood = "<flood>";

    // `address`: the IPv4 address to listen on, 127.0.0.1 or another of 127/8.
    // `lateBy`: how long each reply is held back.
    explicit ScriptedSmtpServer(std::vector<std::string> replies,
                                const std::string& address = "127.0.0.1",
                                std::chrono::milliseconds lateBy = {});
    ~ScriptedSmtpServer();
    ScriptedSmtpServer(const ScriptedSmtpServer&) = delete;
    ScriptedSmtpServer& operator=(const ScriptedSmtpServer&) = delete;

    std::uint16_t port() const { return port_; }

    // Waits for the connection to end; the command lines received, in order.
    const std::vector<std::string>& received();
    // The message lines between DATA's 354 and ".", joined with CR LF.
    const std::string& message();
    // Waits for the connection to end; whether a second client was waiting
    // by then.
    bool anotherClientCame();

private:
    void serve();
    void finish();

    std::vector<std::string> replies_;
    std::chrono::milliseconds lateBy_;
    bool anotherClient_ = false;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<std::string> received_;
    std::string message_;
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
std::uint16_t closedPort();

}  // namespace pravolix::mail::test
