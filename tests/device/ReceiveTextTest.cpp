/*
 * Checks the buffer that takes in raw bytes and gives back lines ended by CR. Bytes go in through
 * append in chunks of any size, cutLine takes the oldest ended line off the front or gives
 * nullopt, and pending shows what is left. The later tests press on the cap: whole lines go from
 * the front to make room, and a line too long for the cap is dropped up to its CR. The long
 * streams are checked against a list of the lines sent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "ReceiveText.h"

namespace pravolix {
namespace {

void append(ReceiveText& text, std::string_view bytes) { text.append(bytes.data(), bytes.size()); }

// An empty line is a result like the others; only nullopt, meaning no CR is left, ends the loop.
std::vector<std::string> cutAll(ReceiveText& text) {
    std::vector<std::string> lines;
    while (auto line = text.cutLine()) lines.push_back(*line);
    return lines;
}

TEST(ReceiveText, OnlyCrEndsALineAndEveryByteIsKept) {
    ReceiveText text;
    // The length is given because the text holds a NUL, at which a plain literal would end.
    append(text, std::string("a\0b\nc\r\rtail\n", 12));
    EXPECT_EQ(text.cutLine(), std::string("a\0b\nc", 5));
    EXPECT_EQ(text.cutLine(), "");
    EXPECT_EQ(text.cutLine(), std::nullopt);
    EXPECT_EQ(text.pending(), "tail\n");
    append(text, "\r");
    EXPECT_EQ(text.cutLine(), "tail\n");
    EXPECT_EQ(text.size(), 0u);
}

// In CR LF text the LF comes after its line has ended, so it stands in front of the next line and
// is dropped there. An LF before the CR belongs to the line and stays.
struct LineFeedCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    std::string pendingAfter;
};

TEST(ReceiveText, LineFeedsInFrontOfALineAreDroppedAndOthersKept) {
    const std::vector<LineFeedCase> cases = {
        {"CR LF endings", "mmHg:100\r\nmmHg:200\r\n", {"mmHg:100", "mmHg:200"}, ""},
        {"LF CR endings keep the LF at the end",
         "mmHg:1\n\rmmHg:2\n\r",
         {"mmHg:1\n", "mmHg:2\n"},
         ""},
        {"several feeds and an empty line", "\n\n\nmmHg:3\r\n\r", {"mmHg:3", ""}, ""},
        {"feed inside a line", "mm\nHg:4\r", {"mm\nHg:4"}, ""},
        {"CR alone as before", "a\rb\r\r", {"a", "b", ""}, ""},
        {"line still coming", "x\r\nmmHg", {"x"}, "mmHg"},
    };
    for (const LineFeedCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReceiveText text;
        append(text, c.bytes);
        EXPECT_EQ(cutAll(text), c.lines);
        // In the last case the LF must be gone from the pending text even though its line has no
        // CR yet.
        EXPECT_EQ(text.pending(), c.pendingAfter);
    }
}

TEST(ReceiveText, ManySmallAppendsAndCutsGiveBackEveryLineInOrder) {
    ReceiveText text;
    std::vector<std::string> sent, received;
    std::string stream;
    for (int i = 0; i < 20000; ++i) {
        // With their CR the lines are 7 to 15 bytes long and the chunks run from 1 to 13, so line
        // ends fall at changing places within the chunks.
        sent.push_back("mmHg:" + std::to_string(i % 1000) + std::string(i % 7, '.'));
        stream += sent.back() + '\r';
    }
    // Uneven chunks, one cut per chunk, so the front offset and compaction both work.
    for (std::size_t at = 0, chunk = 1; at < stream.size(); at += chunk, chunk = chunk % 13 + 1) {
        append(text, std::string_view(stream).substr(at, chunk));
        if (auto line = text.cutLine()) received.push_back(*line);
    }
    for (const std::string& line : cutAll(text)) received.push_back(line);
    EXPECT_EQ(received, sent);
}

// The CR counts towards the cap: at cap 8, seven characters and a CR fit, while eight and a CR are
// dropped whole. At cap 12, "line1", "line2" and their CRs fill the text, and "ab" would make 14,
// so "line1" and its CR go and 8 bytes stay.
struct CapCase {
    std::string name;
    std::size_t cap;
    std::vector<std::string> appends;
    std::string pendingAfter;
};

void PrintTo(const CapCase& c, std::ostream* out) { *out << c.name; }

class ReceiveTextCapTest : public ::testing::TestWithParam<CapCase> {};

TEST_P(ReceiveTextCapTest, DropsWholeLinesFromTheFrontAndTheNextReadingComesThrough) {
    const CapCase& c = GetParam();
    ReceiveText text(c.cap);
    for (const std::string& bytes : c.appends) {
        append(text, bytes);
        // The bound must hold after each append, before anything has been cut.
        EXPECT_LE(text.size(), c.cap);
    }
    EXPECT_EQ(text.pending(), c.pendingAfter);
    // The first CR ends a line that is still coming or still being dropped, so the reading starts
    // a line of its own. At cap 8 these 8 bytes just fit, which pushes out older text.
    append(text, "\rmmHg:1\r");
    const std::vector<std::string> lines = cutAll(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "mmHg:1");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveTextCapTest,
    ::testing::Values(
        CapCase{"FitsExactly", 8, {"1234567\r"}, "1234567\r"},
        CapCase{"LineOfExactlyTheCapAfterAnother", 8, {"ab\r", "1234567\r"}, "1234567\r"},
        CapCase{"OldestLineGoes", 12, {"line1\rline2\r", "ab"}, "line2\rab"},
        CapCase{"PartialLineNeverGlued", 10, {"abc\rdefghij\rk"}, "defghij\rk"},
        CapCase{"LineOneOverTheCapGoesWhole", 8, {"12345678\r"}, ""},
        CapCase{"NoCrInTheLastCapBytes", 8, {"ok\r0123456789"}, ""},
        CapCase{"OverLongLineDroppedUpToItsCr", 8, {"0123", "45678", "9abc", "def\rnext"}, "next"},
        CapCase{
            "OverLongLineEndingInTheSameAppend", 8, {"0123456789abcdef\rmmHg:2\r"}, "mmHg:2\r"}),
    [](const ::testing::TestParamInfo<CapCase>& info) { return info.param.name; });

TEST(ReceiveText, LinesOfMegabytesStayBoundedAndTheNextReadingComesThrough) {
    ReceiveText text;  // default cap
    const std::string megabyte(1024 * 1024, 'm');
    for (int i = 0; i < 5; ++i) {
        append(text, megabyte);
        EXPECT_LE(text.size(), ReceiveText::kDefaultCap);
    }
    append(text, "\rmmHg:77\r");
    // The five appends form one line of 5 MiB. Its CR must end the dropping without leaving an
    // empty line in front of the reading.
    EXPECT_EQ(text.cutLine(), "mmHg:77");
    EXPECT_EQ(text.size(), 0u);
}

TEST(ReceiveText, NoCrEverKeepsMemoryBounded) {
    ReceiveText text(4096);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string chunk(1000, '\0');
    for (int i = 0; i < 2000; ++i) {
        for (char& c : chunk) {
            const int value = byte(random);
            // CR is turned into NUL, so no line ever ends and 2000 chunks of 1000 bytes press on a
            // cap of 4096.
            c = static_cast<char>(value == '\r' ? 0 : value);
        }
        append(text, chunk);
        ASSERT_LE(text.size(), 4096u);
        ASSERT_EQ(text.cutLine(), std::nullopt);
    }
}

// A flood of random lines (NUL included, some longer than the cap) in random
// chunks: every line that comes out is one that went in, whole and in order.
TEST(ReceiveText, FloodYieldsOnlyWholeLinesInOrder) {
    constexpr std::size_t kCap = 64 * 1024;
    ReceiveText text(kCap);
    std::mt19937 random(11);
    std::vector<std::string> sent;
    std::string stream;
    while (stream.size() < 8 * 1024 * 1024) {
        // About one line in four gets a random length below 196608, three times the cap, so many
        // cannot fit; the others get fewer than 64 bytes.
        const std::size_t length = random() % 4 == 0 ? random() % (3 * kCap) : random() % 64;
        // The number in front is the line's index in sent, by which the check below finds the
        // original.
        std::string line = std::to_string(sent.size()) + ":";
        for (std::size_t i = 0; i < length; ++i) {
            const char c = static_cast<char>(random() % 256);
            line += c == '\r' ? '\0' : c;
        }
        sent.push_back(line);
        stream += line + '\r';
    }
    stream += "mmHg:555\r";

    std::vector<std::string> received;
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t chunk = std::min<std::size_t>(1 + random() % 100000, stream.size() - at);
        append(text, std::string_view(stream).substr(at, chunk));
        at += chunk;
        ASSERT_LE(text.size(), kCap);
        // At most one cut per chunk lets lines pile up, so the cap also drops lines that would fit
        // by themselves.
        if (auto line = text.cutLine()) received.push_back(*line);
    }
    for (const std::string& line : cutAll(text)) received.push_back(line);

    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), "mmHg:555");
    // The closing reading is not in sent and has no number in front, so std::stoul would throw on
    // it.
    received.pop_back();
    std::size_t nextId = 0;
    for (const std::string& line : received) {
        const std::size_t id = std::stoul(line);
        // Gaps are allowed, since the cap drops lines, but a line may not come twice or out of
        // order.
        ASSERT_GE(id, nextId);
        ASSERT_LT(id, sent.size());
        EXPECT_EQ(line, sent[id]);
        nextId = id + 1;
    }
    EXPECT_LT(received.size(), sent.size());  // the cap did drop something
}

}  // namespace
}  // namespace pravolix
