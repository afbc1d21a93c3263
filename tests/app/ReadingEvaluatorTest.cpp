/*
 * Checks how a reading is judged: its state, whether a warning mail is due, whether it counts as a
 * fault, and what the evaluator keeps for the next reading. A table drives single judgements from
 * a seeded count and mail mark. The tests after it call one evaluator repeatedly, because whether
 * a mail is due depends on the started, sent and failed calls made between readings.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "ReadingEvaluator.h"

namespace pravolix {
namespace {

// One row: the settings and evaluator state before a single judgement, then the results expected
// from it. `value` is a signed int so that a row can pass a negative reading.
struct VerdictCase {
    const char* name;
    std::uint16_t delay;
    std::uint16_t countBefore;
    std::uint16_t wLevel;
    bool useEM;
    bool mailSent;
    int value;
    ReadingState state;
    bool mailDue;
    bool fault;
    std::uint16_t countAfter;
};

// GoogleTest prints a failing parameter through this; it has to stand in the namespace of
// VerdictCase to be found.
std::ostream& operator<<(std::ostream& out, const VerdictCase& c) { return out << c.name; }

using State = ReadingState;
// The rows pin both sides of each limit. With Delay 3, a count of 1 still delays and becomes 2,
// while a count of 3 is judged and stays 3. The warning needs a value above WLevel, so 100 at
// level 100 is fine; 9 is a fault and 10 is not.
const VerdictCase kVerdicts[] = {
    // name, Delay, count, WLevel, UseEM, MailSent, value -> state, mail due, fault, count
    {"warning_sends_the_first_mail", 0, 0, 100, true, false, 742, State::VacuumWarning, true, false,
     0},
    {"warning_after_the_mail_went", 0, 0, 100, true, true, 742, State::VacuumWarning, false, false,
     0},
    {"warning_with_mail_off", 0, 0, 100, false, false, 300, State::VacuumWarning, false, false, 0},
    {"level_itself_is_ok", 0, 0, 100, true, false, 100, State::VacuumOk, false, false, 0},
    {"delay_counts_and_never_warns", 3, 1, 100, true, false, 742, State::InitialDelay, false, false,
     2},
    {"delay_over_judges", 3, 3, 100, true, false, 742, State::VacuumWarning, true, false, 3},
    {"fault_during_the_delay_still_counts", 3, 0, 100, true, false, 0, State::InitialDelay, false,
     true, 1},
    {"ten_is_judged_normally", 0, 0, 100, true, false, 10, State::VacuumOk, false, false, 0},
    {"nine_is_a_fault", 0, 0, 100, true, false, 9, State::VacuumOk, false, true, 0},
    {"warning_and_fault_below_a_low_level", 0, 0, 5, true, false, 7, State::VacuumWarning, true,
     true, 0},
    {"negative_is_held_as_65531", 0, 0, 100, true, false, -5, State::VacuumWarning, true, false, 0},
    {"no_reading_warns_at_65535", 0, 0, 65535, true, false, -5, State::VacuumOk, false, false, 0},
};

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, Judge) {
    const VerdictCase& c = GetParam();
    Settings settings;
    settings.Delay = c.delay;
    settings.WLevel = c.wLevel;
    settings.UseEM = c.useEM;
    ReadingEvaluator evaluator;
    evaluator.ReadingCount = c.countBefore;
    evaluator.MailSent = c.mailSent;
    const Verdict verdict = evaluator.judge(c.value, settings);
    EXPECT_EQ(verdict.state, c.state);
    EXPECT_EQ(verdict.warningMailDue, c.mailDue);
    EXPECT_EQ(verdict.fault, c.fault);
    EXPECT_EQ(evaluator.ReadingCount, c.countAfter);
    // The cast wraps modulo 65536, so -5 is expected as 65531.
    EXPECT_EQ(evaluator.LastReading, static_cast<std::uint16_t>(c.value));
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Evaluation, Verdicts, ::testing::ValuesIn(kVerdicts),
                         [](const auto& info) { return std::string(info.param.name); });

// WLevel keeps its default here, which must lie below 200 for the first mail to be due.
TEST(Evaluation, MailIsDueUntilOneWentOutAndNotAgainInTheRun) {
    Settings settings;
    settings.Delay = 0;
    settings.UseEM = true;
    ReadingEvaluator evaluator;
    EXPECT_TRUE(evaluator.judge(200, settings).warningMailDue);
    // That send failed: the next warning tries again.
    EXPECT_TRUE(evaluator.judge(201, settings).warningMailDue);
    evaluator.warningMailSent();
    EXPECT_TRUE(evaluator.MailSent);
    // Starting again must not clear the sent mark.
    evaluator.startMonitoring();
    EXPECT_FALSE(evaluator.judge(202, settings).warningMailDue);
    EXPECT_FALSE(evaluator.judge(203, settings).warningMailDue);
}

TEST(Evaluation, WhileTheMailIsOnItsWayReadingsAreJudgedAndNoSecondOneIsDue) {
    Settings settings;
    settings.Delay = 0;
    // At level 5 a reading of 7 is both a warning and a fault, which shows that both are still
    // reported while the mail is pending.
    settings.WLevel = 5;
    settings.UseEM = true;
    ReadingEvaluator evaluator;
    ASSERT_TRUE(evaluator.judge(200, settings).warningMailDue);
    evaluator.warningMailStarted();
    EXPECT_TRUE(evaluator.mailSending());
    EXPECT_FALSE(evaluator.MailSent) << "not before the server accepted it";
    const Verdict fault = evaluator.judge(7, settings);
    EXPECT_EQ(fault.state, ReadingState::VacuumWarning);
    EXPECT_FALSE(fault.warningMailDue);
    EXPECT_TRUE(fault.fault);

    // A failure ends the sending without setting MailSent, so the next warning is due again.
    evaluator.warningMailFailed();
    EXPECT_FALSE(evaluator.MailSent);
    EXPECT_FALSE(evaluator.mailSending());
    ASSERT_TRUE(evaluator.judge(201, settings).warningMailDue) << "a failure lets the next try";
    evaluator.warningMailStarted();
    EXPECT_FALSE(evaluator.judge(202, settings).warningMailDue);
    evaluator.warningMailSent();
    EXPECT_TRUE(evaluator.MailSent);
    EXPECT_FALSE(evaluator.judge(203, settings).warningMailDue);
}

TEST(Evaluation, WarningText) {
    EXPECT_EQ(ReadingEvaluator::warningText("742"), "Vacuum Warning. Vacuum level = 742 mm Hg");
    // The text keeps the sign it is given, unlike the stored reading.
    EXPECT_EQ(ReadingEvaluator::warningText("-5"), "Vacuum Warning. Vacuum level = -5 mm Hg");
}

}  // namespace
}  // namespace pravolix
