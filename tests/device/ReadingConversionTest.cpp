/*
 * Checks how one line from the monitor becomes a reading. Two tables pair the text after the
 * prefix with the value it must give, and a last test lists lines that give no reading. Text
 * without a usable number still counts as a reading, with the value 0.
 */
#include <gtest/gtest.h>

#include "ReadingConversion.h"

namespace pravolix {
namespace {

// The tables count only the first three characters: 1234 gives 123. A stray character ends the
// number and loses a minus sign, so -5 gives -5 but "-5." gives 5; a NUL ends it and the sign
// stays.
struct ValueCase {
    std::string afterPrefix;
    int value;
};

// GoogleTest finds this through the namespace of ValueCase; PrintToString escapes bytes such as
// NUL that would not show in a failure message.
void PrintTo(const ValueCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.afterPrefix) << " -> " << c.value;
}

class ReadingLineTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ReadingLineTest, ValueAndItsPlainDecimalText) {
    const ValueCase& c = GetParam();
    const std::optional<Reading> reading = readingFromLine("mmHg:" + c.afterPrefix);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->value, c.value);
    // The text is made from the value, not copied from the line: 045 must give "45" and $1A must
    // give "26".
    EXPECT_EQ(reading->text, std::to_string(c.value));
}

// The monitor's documented examples.
INSTANTIATE_TEST_SUITE_P(Examples, ReadingLineTest,
                         ::testing::Values(ValueCase{"123", 123}, ValueCase{"045", 45},
                                           ValueCase{" 45", 45}, ValueCase{"7.5", 7},
                                           ValueCase{"12.", 12}, ValueCase{"-5", -5},
                                           ValueCase{"-5.", 5}, ValueCase{"abc", 0},
                                           ValueCase{"", 0}, ValueCase{"$1A", 26},
                                           ValueCase{"1234", 123}));

// The rules behind them: blanks, sign, hexadecimal prefixes, NUL, early stops.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReadingLineTest,
    ::testing::Values(ValueCase{"+7", 7}, ValueCase{"  5", 5}, ValueCase{"   ", 0},
                      ValueCase{"-", 0}, ValueCase{"-  ", 0}, ValueCase{" -9", -9},
                      ValueCase{"x1F", 31}, ValueCase{"X1f", 31}, ValueCase{"0xA", 10},
                      ValueCase{"0XF", 15}, ValueCase{"0x", 0}, ValueCase{"$", 0},
                      ValueCase{"$ff", 255}, ValueCase{"-$A", -10}, ValueCase{"-x1", -1},
                      ValueCase{"$G1", 0}, ValueCase{"1G", 1}, ValueCase{"08", 8},
                      ValueCase{"999", 999}, ValueCase{"-99", -99},
                      ValueCase{std::string("1\0"
                                            "2",
                                            3),
                                1},
                      ValueCase{std::string("-4\0", 3), -4},
                      ValueCase{std::string("\0"
                                            "12",
                                            3),
                                0},
                      ValueCase{"1 2", 1}, ValueCase{"-1 ", 1}));

// Letter case, the colon and the position all count. A line feed in front also rules a line out,
// so it has to be gone before the line gets here.
TEST(ReadingLine, OnlyAnExactLeadingPrefixMakesAReading) {
    for (const std::string line : {"MMHG:123", " mmHg:123", "mmhg:123", "mmHg123", "mmHg", "",
                                   "PRAVOLIX SIM 1.0", "\nmmHg:123"})
        EXPECT_FALSE(readingFromLine(line).has_value()) << line;
}

}  // namespace
}  // namespace pravolix
