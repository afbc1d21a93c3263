#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pravolix::mail {

// One server reply; only the code is judged, the lines are kept for errors
// and for the EHLO keywords.
struct SmtpReply {
    int code = 0;
    std::vector<std::string> lines;  // each line's text after the code and its separator

    bool offers(std::string_view keyword) const;
    // The lines joined with line breaks; the bare code when there is no text.
    std::string text() const;
};

// Puts a reply together line by line. A reply is bounded, so a server that
// never ends one cannot make our memory grow with it.
class SmtpReplyReader {
public:
    static constexpr std::size_t kMaxBytes = 64 * 1024;
    static constexpr std::size_t kMaxLines = 512;
    static constexpr const char* kTooLongText =
        "The mail server's reply ran over 512 lines or 64 KiB; the connection was closed";

    enum class Progress { MoreLines, Complete, TooLong };

    // `line` as received, its line end included or not.
    Progress add(std::string_view line);

    // How many more bytes one line may bring before the bound is passed.
    std::size_t bytesLeft() const { return kMaxBytes - bytes_; }

    const SmtpReply& reply() const { return reply_; }

private:
    SmtpReply reply_;
    std::size_t bytes_ = 0;
};

}  // namespace pravolix::mail
