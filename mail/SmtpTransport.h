#pragma once

#include <QDeadlineTimer>
#include <cstddef>
#include <string>
#include <string_view>

namespace pravolix::mail {

// Ends the texts of a TLS failure: the one way out the user has.
inline constexpr const char* kChooseTlsOff =
    ". Choose TLS \"Off\" in the mail server settings to send without encryption";

// What a transport raises. The session removes the password from the text
// before it goes anywhere.
struct TransportFailure {
    std::string text;
};

// Raised out of a send that was abandoned; it reaches no user.
struct SendAbandoned {};

// The bytes under one SMTP session, below the dialogue: the real one is a
// TCP (and TLS) connection (SmtpSocket); the fuzzer feeds the server's side
// from memory. Each call raises TransportFailure when the link fails.
class SmtpTransport {
public:
    virtual ~SmtpTransport() = default;

    // The connection (and the TLS handshake for implicit TLS).
    virtual void open() = 0;
    // One command line; the transport adds CR LF.
    virtual void writeLine(std::string_view line) = 0;
    // The next line received, with its LF; a line longer than `maxBytes`
    // comes cut to `maxBytes` + 1 bytes, so the reader can tell. Raises when
    // more than `maxBytes` wait without a line end, the link ends, or
    // `deadline` runs out first.
    virtual std::string readLine(const QDeadlineTimer& deadline, std::size_t maxBytes) = 0;
    // Bytes received and not yet read.
    virtual bool anyUnread() const = 0;
    // STARTTLS's handshake, verified.
    virtual void startEncryption() = 0;
    // Writes `line` and flushes it, for a bounded time, where the link can
    // still carry it; then closes without awaiting a reply.
    virtual void writeLastAndClose(std::string_view line) noexcept = 0;
};

}  // namespace pravolix::mail
