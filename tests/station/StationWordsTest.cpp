/*
 * Pins the words for station, link and reading states, and the timing of the reminder that follows
 * a stop of monitoring. stationState folds the connection, the link and the running requests into
 * one state, and each name function is checked against the function that reads its word back. The
 * reminder tests drive a StopReminder by hand: stopped starts the wait, due is asked at chosen
 * moments, and reminded must follow a sent reminder, since it starts the next hour. No test waits
 * in real time; the moments handed in come from at().
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "MonitorState.h"
#include "ReadingState.h"
#include "StationState.h"
#include "StopReminder.h"

namespace pravolix {
namespace {

using namespace std::chrono_literals;

// One rule for the window's session and the service's stations: the word the
// broker's state topic, the viewers' station line and pravolixctl share.
struct StateCase {
    bool connected;
    LinkState link;
    bool requesting;
    const char* word;
};

// The connection ranks first, then the link, then the requests: without a connection even a lost
// link reads not-connected, and the requests decide only between monitoring and stopped on an
// answering link.
TEST(StationStateTest, TheLinkOutranksTheRequestsAndStoppedRequestsAreStopped) {
    const StateCase cases[] = {
        {false, LinkState::Answering, false, "not-connected"},
        {false, LinkState::Lost, true, "not-connected"},
        {true, LinkState::Answering, true, "monitoring"},
        {true, LinkState::Answering, false, "stopped"},
        {true, LinkState::NotAnswering, true, "no-reply"},
        {true, LinkState::NotAnswering, false, "no-reply"},
        {true, LinkState::Lost, true, "lost"},
        {true, LinkState::Lost, false, "lost"},
    };
    for (const StateCase& c : cases) {
        const StationState state = stationState(c.connected, c.link, c.requesting);
        // stationStateName returns a std::string, so this compares text and not the address of a
        // literal.
        EXPECT_EQ(stationStateName(state), c.word)
            << c.connected << " " << linkStateName(c.link) << " " << c.requesting;
    }
}

// Each word names one state and reads back to it; anything else is no word.
template <typename State>
void expectWordsRoundTrip(const std::vector<std::pair<State, std::string>>& words,
                          std::string (*name)(State),
                          std::optional<State> (*fromName)(std::string_view)) {
    for (const auto& [state, word] : words) {
        EXPECT_EQ(name(state), word);
        EXPECT_EQ(fromName(word), state) << word;
    }
    // The match must be exact: another case, a trailing space or the mere start of a word gives
    // nullopt. The list serves all three state types, so none of its entries may become a word of
    // any of them.
    for (const char* other : {"", "OK", "stopped ", "monitor", "none"})
        EXPECT_EQ(fromName(other), std::nullopt) << other;
}

TEST(StateWordsTest, EachWordStandsForOneStateAndReadsBack) {
    expectWordsRoundTrip<ReadingState>({{ReadingState::InitialDelay, "initial-delay"},
                                        {ReadingState::VacuumOk, "ok"},
                                        {ReadingState::VacuumWarning, "warning"},
                                        {ReadingState::MonitorError, "error"}},
                                       readingStateName, readingStateFromName);
    expectWordsRoundTrip<LinkState>({{LinkState::Answering, "answering"},
                                     {LinkState::NotAnswering, "no-reply"},
                                     {LinkState::Lost, "lost"}},
                                    linkStateName, linkStateFromName);
    expectWordsRoundTrip<StationState>({{StationState::NotConnected, "not-connected"},
                                        {StationState::Monitoring, "monitoring"},
                                        {StationState::Stopped, "stopped"},
                                        {StationState::NoReply, "no-reply"},
                                        {StationState::Lost, "lost"}},
                                       stationStateName, stationStateFromName);
}

// A clock the test moves: minutes after the stop.
StopReminder::Time at(std::chrono::minutes sinceStop) {
    // The stop lies 1000 hours past the clock's zero, so at(0min) differs from a default Time{}.
    return StopReminder::Time{} + 1000h + sinceStop;
}

struct ReminderCase {
    const char* name;
    int afterMinutes;
    // Minutes after the stop at which the station looks; a due reminder is sent then.
    std::vector<int> looks;
    std::vector<int> sent;
};

class StopReminderTest : public testing::TestWithParam<ReminderCase> {};

TEST_P(StopReminderTest, FirstAfterTheWaitThenAtMostHourly) {
    const ReminderCase& c = GetParam();
    StopReminder reminder{std::chrono::minutes(c.afterMinutes)};
    reminder.stopped("alice", QDateTime(QDate(2026, 12, 18), QTime(14, 2, 31)), at(0min));
    std::vector<int> sent;
    for (const int look : c.looks) {
        const auto now = at(std::chrono::minutes(look));
        if (!reminder.due(now)) continue;
        sent.push_back(look);
        // The hour runs from this call, not from the stop: a reminder sent at 45 makes 105 the
        // next due look, and 104 is still too early.
        reminder.reminded(now);
    }
    EXPECT_EQ(sent, c.sent);
}

// In the first case 30 is due, 31 to 89 fall inside the hour, 90 and 150 are due, and 200 is only
// 50 minutes after the last. A wait of 0 turns the reminder off, however late the look.
INSTANTIATE_TEST_SUITE_P(
    , StopReminderTest,
    testing::Values(
        ReminderCase{"DefaultThirtyMinutesThenHourly", 30, {1, 29, 30, 31, 60, 89, 90, 150, 200},
                     {30, 90, 150}},
        ReminderCase{"OneMinuteThenNoneWithinTheHour", 1, {0, 1, 2, 30, 60, 61}, {1, 61}},
        ReminderCase{"ALateLookCountsTheHourFromTheReminder", 1, {45, 60, 104, 105}, {45, 105}},
        ReminderCase{"ZeroIsNever", 0, {0, 1, 30, 60, 600, 6000}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StopReminderRuleTest, StartingAgainClearsAndANewStopWaitsAgain) {
    StopReminder reminder{1min};
    EXPECT_FALSE(reminder.active());
    reminder.stopped("alice", QDateTime(QDate(2026, 12, 18), QTime(14, 2)), at(0min));
    EXPECT_TRUE(reminder.active());
    EXPECT_EQ(reminder.dueIn(at(0min)), std::chrono::milliseconds(60'000));
    reminder.cleared();
    EXPECT_FALSE(reminder.active());
    // Five minutes is past the one-minute wait, so only the clearing keeps this false.
    EXPECT_FALSE(reminder.due(at(5min)));
    EXPECT_EQ(reminder.dueIn(at(5min)), std::nullopt);
    reminder.stopped("bob", QDateTime(QDate(2026, 12, 18), QTime(14, 7)), at(5min));
    EXPECT_FALSE(reminder.due(at(5min)));
    EXPECT_TRUE(reminder.due(at(6min)));
    // A longer wait set before the first reminder counts from the stop.
    reminder.setAfter(30min);
    EXPECT_FALSE(reminder.due(at(6min)));
    // Stopped at minute 5 with a wait of 30, the reminder is due at 35, which leaves 29 minutes
    // from minute 6.
    EXPECT_EQ(reminder.dueIn(at(6min)), std::chrono::milliseconds(29 * 60'000));
}

TEST(StopReminderRuleTest, TextNamesTheStationTheUserAndTheTime) {
    StopReminder reminder{30min};
    // The text cuts to the minute and does not round: 14:02:59 reads 14:02.
    reminder.stopped("alice", QDateTime(QDate(2026, 12, 18), QTime(14, 2, 59)), at(0min));
    EXPECT_EQ(reminder.text("PV000001"),
              "Monitoring of PV000001 stopped by alice at 14:02 and not started again");
}

}  // namespace
}  // namespace pravolix
