#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SmtpReply.h"
#include "SmtpTransport.h"

namespace pravolix::mail::test {

// The server's side of an SMTP session from memory, as a server that
// answers each line at once: `replies[0]` (the greeting) is there on open,
// and each line the client writes brings the next reply, as bytes given
// (no line end added). A STARTTLS handshake always succeeds. What the
// client wrote outlives the transport in `Sent`.
class MemoryTransport : public SmtpTransport {
public:
    static constexpr const char* kNothingMoreText = "The mail server sent nothing more";

    struct Line {
        std::string text;
        bool encrypted = false;  // went out after a handshake
    };
    using Sent = std::vector<Line>;

    MemoryTransport(std::vector<std::string> replies, std::shared_ptr<Sent> sent, bool implicitTls)
        : replies_(std::move(replies)), sent_(std::move(sent)), implicitTls_(implicitTls) {}

    void open() override {
        encrypted_ = implicitTls_;
        nextReply();
    }
    void writeLine(std::string_view line) override {
        sent_->push_back({std::string(line), encrypted_});
        nextReply();
    }
    std::string readLine(const QDeadlineTimer&, std::size_t maxBytes) override {
        const std::size_t end = unread_.find('\n', read_);
        if (end == std::string::npos) {
            if (unread_.size() - read_ > maxBytes)
                throw TransportFailure{SmtpReplyReader::kTooLongText};
            throw TransportFailure{kNothingMoreText};
        }
        // As a socket's readLine: one byte more than allowed tells the reader.
        const std::size_t take = std::min(end + 1 - read_, maxBytes + 1);
        std::string line = unread_.substr(read_, take);
        read_ += take;
        return line;
    }
    bool anyUnread() const override { return read_ < unread_.size(); }
    void startEncryption() override { encrypted_ = true; }
    void writeLastAndClose(std::string_view line) noexcept override {
        sent_->push_back({std::string(line), encrypted_});
    }

private:
    void nextReply() {
        if (next_ < replies_.size()) unread_ += replies_[next_++];
    }

    std::vector<std::string> replies_;
    std::shared_ptr<Sent> sent_;
    bool implicitTls_;
    std::size_t next_ = 0;
    std::string unread_;
    std::size_t read_ = 0;
    bool encrypted_ = false;
};

}  // namespace pravolix::mail::test
