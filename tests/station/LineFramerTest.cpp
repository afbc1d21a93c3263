/*
 * Feeds chunks of bytes to a LineFramer with a limit of 8 bytes and takes out the finished lines
 * after each chunk, as a reader of a stream would. Rows give the chunks, the lines due and whether
 * the limit was passed. An overflow is final, but lines finished before it still come out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LineFramer.h"

namespace pravolix {
namespace {

struct FramerCase {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    bool overflowed;
};

class LineFramerTest : public testing::TestWithParam<FramerCase> {};

TEST_P(LineFramerTest, CutsLinesAndRefusesTheTooLong) {
    LineFramer framer(8);  // 7 bytes and the newline
    std::vector<std::string> lines;
    bool refused = false;
    for (const std::string& chunk : GetParam().chunks) {
        // `append` stands on the left so that it runs for every chunk; behind `refused ||` it
        // would be skipped once a chunk was refused.
        refused = !framer.append(chunk.data(), chunk.size()) || refused;
        while (auto line = framer.next()) lines.push_back(line->toStdString());
    }
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(refused, GetParam().overflowed);
    EXPECT_EQ(framer.overflowed(), GetParam().overflowed);
}

// The newline counts towards the limit: "1234567" and its newline make 8 bytes and pass. Eight
// bytes without a newline are refused at once, since no line that fits can come of them.
INSTANTIATE_TEST_SUITE_P(
    , LineFramerTest,
    testing::Values(FramerCase{"OneLine", {"abc\n"}, {"abc"}, false},
                    FramerCase{"NoNewlineYet", {"abc"}, {}, false},
                    FramerCase{"SplitAcrossChunks", {"ab", "c\nde", "f\n"}, {"abc", "def"}, false},
                    FramerCase{"EmptyLines", {"\n\n"}, {"", ""}, false},
                    FramerCase{"ExactlyTheLimit", {"1234567\n"}, {"1234567"}, false},
                    FramerCase{"OneOverTheLimit", {"12345678\n"}, {}, true},
                    FramerCase{"PartialReachesTheLimit", {"1234", "5678"}, {}, true},
                    FramerCase{"LinesBeforeTheLongOneStillCome", {"ok\n123456789"}, {"ok"}, true},
                    FramerCase{"NothingAfterTheLongOne", {"123456789\nok\n", "ok\n"}, {}, true},
                    FramerCase{"ManyShortLinesInOneChunk",
                               {"a\nb\nc\nd\ne\nf\n"},
                               {"a", "b", "c", "d", "e", "f"},
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravolix
