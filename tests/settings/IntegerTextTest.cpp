/*
 * Holds three integer conversions to one table of texts. For a text that does not convert,
 * parseIntegerText gives nullopt, lenientIntegerText gives the caller's fallback and
 * strictIntegerText raises an error quoting the text. For one that does, all three must give the
 * same number.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "IntegerText.h"

namespace pravolix {
namespace {

struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> value;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its text.
void PrintTo(const IntegerCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class IntegerTextRule : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerTextRule, ConvertsOrRefuses) {
    const auto& c = GetParam();
    EXPECT_EQ(parseIntegerText(c.text), c.value) << "text: '" << c.text << "'";
    // No row converts to 77, so the fallback cannot be mistaken for a converted value.
    EXPECT_EQ(lenientIntegerText(c.text, 77), c.value.value_or(77));
    if (c.value) {
        EXPECT_EQ(strictIntegerText(c.text), *c.value);
    } else {
        try {
            strictIntegerText(c.text);
            FAIL() << "accepted '" << c.text << "'";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(c.text) + "' is not a valid integer value");
        }
    }
}

// Hexadecimal may fill all 32 bits and wraps to negative, so $FFFFFFFF is -1, while decimal must
// fit the signed range and 2147483648 is refused. Leading zeros do not count as width: $000000001
// is 1, but $100000000 needs a 33rd bit. Blanks may lead but not trail, and a tab is no blank.
INSTANTIATE_TEST_SUITE_P(
    Table, IntegerTextRule,
    ::testing::Values(IntegerCase{"60", 60}, IntegerCase{"+60", 60}, IntegerCase{"-1", -1},
                      IntegerCase{"   60", 60}, IntegerCase{"  -7", -7}, IntegerCase{"007", 7},
                      IntegerCase{"$3C", 60}, IntegerCase{"x3c", 60}, IntegerCase{"X3C", 60},
                      IntegerCase{"0x3C", 60}, IntegerCase{"0X3c", 60}, IntegerCase{"-$10", -16},
                      IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"$80000000", INT32_MIN},
                      IntegerCase{"$000000001", 1}, IntegerCase{"$100000000", std::nullopt},
                      IntegerCase{"2147483647", INT32_MAX}, IntegerCase{"-2147483648", INT32_MIN},
                      IntegerCase{"2147483648", std::nullopt},
                      IntegerCase{"-2147483649", std::nullopt},
                      IntegerCase{"99999999999999999999", std::nullopt},
                      IntegerCase{"60 ", std::nullopt}, IntegerCase{"", std::nullopt},
                      IntegerCase{" ", std::nullopt}, IntegerCase{"-", std::nullopt},
                      IntegerCase{"$", std::nullopt}, IntegerCase{"0x", std::nullopt},
                      IntegerCase{"abc", std::nullopt}, IntegerCase{"1.5", std::nullopt},
                      IntegerCase{"\t5", std::nullopt}, IntegerCase{"+-5", std::nullopt},
                      IntegerCase{"$G", std::nullopt}, IntegerCase{"0", 0}));

}  // namespace
}  // namespace pravolix
