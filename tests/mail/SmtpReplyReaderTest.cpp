/*
 * Feeds reply lines one by one into a fresh SmtpReplyReader for each row of a table and checks the
 * last progress, the reply code and the number of lines kept. The rows sit on both sides of the
 * reader's two limits, lines and bytes.
 */
#include <gtest/gtest.h>

#include "SmtpReply.h"

namespace pravolix::mail {
namespace {

using Lines = std::vector<std::string>;

struct ReplyCase {
    std::vector<std::string> lines;
    SmtpReplyReader::Progress last;
    int code;
};

TEST(SmtpReplyReader, BoundsLinesAndBytes) {
    // Six bytes go to "220-" and the line end, so this line is exactly kMaxBytes long; the row
    // after it adds one byte, "x", and tips over.
    const std::string full(SmtpReplyReader::kMaxBytes - 6, 'x');
    for (const ReplyCase& c : {
             ReplyCase{{"250 ok\r\n"}, SmtpReplyReader::Progress::Complete, 250},
             ReplyCase{{"250-a\r\n", "250 b\r\n"}, SmtpReplyReader::Progress::Complete, 250},
             ReplyCase{{"25"}, SmtpReplyReader::Progress::Complete, 0},
             ReplyCase{{"220-" + full + "\r\n"}, SmtpReplyReader::Progress::MoreLines, 220},
             ReplyCase{{"220-" + full + "\r\n", "x"}, SmtpReplyReader::Progress::TooLong, 220},
             ReplyCase{Lines(SmtpReplyReader::kMaxLines, "220-\r\n"),
                       SmtpReplyReader::Progress::MoreLines, 220},
             ReplyCase{Lines(SmtpReplyReader::kMaxLines + 1, "220-\r\n"),
                       SmtpReplyReader::Progress::TooLong, 220},
         }) {
        SmtpReplyReader reader;
        SmtpReplyReader::Progress progress{};
        for (const auto& line : c.lines) progress = reader.add(line);
        EXPECT_EQ(progress, c.last) << c.lines.front().substr(0, 10) << " x" << c.lines.size();
        EXPECT_EQ(reader.reply().code, c.code);
        // Holds for the row that feeds kMaxLines + 1 lines too: the surplus line is not kept.
        EXPECT_LE(reader.reply().lines.size(), SmtpReplyReader::kMaxLines);
    }
}

}  // namespace
}  // namespace pravolix::mail
