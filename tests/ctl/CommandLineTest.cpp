/*
 * Checks how pravolixctl's argument list becomes an Invocation, without starting a program or a
 * service. One table holds lines that parse, with the fields they must give; a second holds lines
 * that must raise UsageError, with the full message. Both feed value-parameterized tests, so a new
 * case is a new row. A separate test passes the parsed result on to historySpan with a fixed date
 * to check the first and last day asked for.
 */
#include <gtest/gtest.h>

#include "CommandLine.h"
#include "CtlErrors.h"

namespace pravolix::ctl {
namespace {

// One accepted line: the arguments as typed after the program name, then the Invocation fields
// expected from them. Rows are filled by position, so the order of the members matters.
struct Accepted {
    const char* name;
    std::vector<std::string> arguments;
    Command command;
    std::vector<std::string> serials;
    // Empty means that --count was not given, which the test tells apart from any number.
    std::optional<std::uint64_t> count;
    // This and json have defaults, so rows for commands without these options can stop after
    // count.
    std::optional<int> days = {};
    bool json = false;
};

class AcceptedCommandLine : public ::testing::TestWithParam<Accepted> {};

// Compares every expected field, also those a row leaves at their defaults, so an option that sets
// a field it should not touch fails here. EXPECT rather than ASSERT lets one run show all the
// fields that differ.
TEST_P(AcceptedCommandLine, GivesCommandSerialsAndCount) {
    const Invocation invocation = parseCommandLine(GetParam().arguments);
    EXPECT_EQ(invocation.command, GetParam().command);
    EXPECT_EQ(invocation.serials, GetParam().serials);
    EXPECT_EQ(invocation.count, GetParam().count);
    EXPECT_EQ(invocation.days, GetParam().days);
    EXPECT_EQ(invocation.json, GetParam().json);
}

// Options may stand before the command, between serials or after them, with their value as the
// next argument or after an equals sign. After "--" even "--count" is taken as a serial. Help wins
// over an unknown command and over stop's missing serial, so neither raises an error there. 366 is
// the largest --days accepted; the second table refuses 367. The first macro argument is left
// empty, so test names carry no prefix, and the lambda ends them with the row's name, which must
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    , AcceptedCommandLine,
    ::testing::Values(
        Accepted{"Status", {"status"}, Command::Status, {}, {}},
        Accepted{"WatchAll", {"watch"}, Command::Watch, {}, {}},
        Accepted{"WatchTwo",
                 {"watch", "PV000001", "PV000002"},
                 Command::Watch,
                 {"PV000001", "PV000002"},
                 {}},
        Accepted{"CountBeforeSerial",
                 {"watch", "--count", "20", "PV000001"},
                 Command::Watch,
                 {"PV000001"},
                 20},
        Accepted{"CountWithEqualsFirst", {"--count=5", "watch"}, Command::Watch, {}, 5},
        Accepted{"CountAfterSerial",
                 {"watch", "PV000001", "--count", "1"},
                 Command::Watch,
                 {"PV000001"},
                 1},
        Accepted{"DashesEndOptions", {"watch", "--", "--count"}, Command::Watch, {"--count"}, {}},
        Accepted{"Stop", {"stop", "PV000001"}, Command::Stop, {"PV000001"}, {}},
        Accepted{"Start", {"start", "PV000001"}, Command::Start, {"PV000001"}, {}},
        Accepted{"HelpWinsOverCommand", {"stop", "--help"}, Command::Help, {}, {}},
        Accepted{"HelpWinsOverBadCommand", {"frobnicate", "-h"}, Command::Help, {}, {}},
        Accepted{"NothingButHelp", {"--help"}, Command::Help, {}, {}},
        Accepted{"Version", {"--version"}, Command::Version, {}, {}},
        Accepted{"ShortVersion", {"status", "-v"}, Command::Version, {}, {}},
        Accepted{"RunsOfAll", {"runs"}, Command::Runs, {}, {}},
        Accepted{"RunsOfTwoForAWeekAsJson",
                 {"runs", "PV000001", "--days", "7", "--json", "PV000002"},
                 Command::Runs,
                 {"PV000001", "PV000002"},
                 {},
                 7,
                 true},
        Accepted{"RunsDaysWithEquals", {"--days=366", "runs"}, Command::Runs, {}, {}, 366},
        Accepted{"HistoryOfToday", {"history", "PV000001"}, Command::History, {"PV000001"}, {}},
        Accepted{"HistoryOfAWeekAsJson",
                 {"history", "--days", "7", "PV000001", "--json"},
                 Command::History,
                 {"PV000001"},
                 {},
                 7,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// One refused line and the whole message it must give, not just its start.
struct Refused {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

class RefusedCommandLine : public ::testing::TestWithParam<Refused> {};

// Passes only when parsing throws UsageError. FAIL ends the test if the call returns, and an
// exception of another type is not caught here, so GoogleTest reports it as a failure.
TEST_P(RefusedCommandLine, RaisesAUsageErrorSayingWhy) {
    try {
        parseCommandLine(GetParam().arguments);
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        // Made a std::string so that the texts are compared; two C strings would be compared by
        // address.
        EXPECT_EQ(std::string(error.what()), GetParam().message);
        // The same 2 that the program gives as its exit code for bad usage in
        // PravolixctlAloneTest.cpp.
        EXPECT_EQ(error.status(), 2);
    }
}

// --from and --to: the span asked for, the last --days otherwise.
TEST(HistorySpan, FromToOrTheLastDays) {
    // A fixed day keeps the expected dates independent of the clock.
    const QDate today(2026, 12, 18);
    // Parses the arguments and joins both ends of the span into one text, so that a failure shows
    // the two dates together.
    const auto span = [&](const std::vector<std::string>& arguments) {
        const DaySpan got = historySpan(parseCommandLine(arguments), today);
        return got.first.toString(Qt::ISODate) + " " + got.last.toString(Qt::ISODate);
    };
    // With neither --days nor --from the span is today alone.
    EXPECT_EQ(span({"history", "PV1"}), "2026-12-18 2026-12-18");
    // Today counts as one of the days: 7 days ending on the 18th start 6 days earlier, on the
    // 12th.
    EXPECT_EQ(span({"history", "PV1", "--days", "7"}), "2026-12-12 2026-12-18");
    // Without --to the span ends today.
    EXPECT_EQ(span({"history", "PV1", "--from", "2026-12-01"}), "2026-12-01 2026-12-18");
    // With both ends given today plays no part; this span also crosses the end of a February with
    // 28 days.
    EXPECT_EQ(span({"history", "PV1", "--from=2026-02-27", "--to=2026-03-01"}),
              "2026-02-27 2026-03-01");
}

// The rows also fix which complaint comes first: "--count 3" alone is told that the command is
// missing, not that --count belongs to watch. Refused values are quoted as typed, even an empty
// one. The long row of nines does not fit in 64 bits and must be refused, not wrapped or clipped.
// PastAYear counts both ends: 365 days of 2025 and 2 of 2026 make 367, one over the limit.
// February 30 has the right form but is no date, and gets the same message as a wrong form.
INSTANTIATE_TEST_SUITE_P(
    , RefusedCommandLine,
    ::testing::Values(
        Refused{"Nothing", {}, "a command is missing"},
        Refused{"OnlyOptions", {"--count", "3"}, "a command is missing"},
        Refused{"UnknownCommand", {"stat"}, "unknown command 'stat'"},
        Refused{"CommandsAreLowerCase", {"STATUS"}, "unknown command 'STATUS'"},
        Refused{"UnknownOption", {"--verbose", "status"}, "unknown option '--verbose'"},
        Refused{"StatusWithSerial", {"status", "PV000001"}, "status takes no argument"},
        Refused{"StopWithoutSerial", {"stop"}, "stop takes one serial number"},
        Refused{"StartWithTwo", {"start", "PV000001", "PV000002"}, "start takes one serial number"},
        Refused{"EmptySerial", {"stop", ""}, "an empty serial number"},
        Refused{"CountWithoutNumber", {"watch", "--count"}, "--count needs a number"},
        Refused{"CountZero",
                {"watch", "--count", "0"},
                "--count takes a whole number of readings from 1 up, not '0'"},
        Refused{"CountNegative",
                {"watch", "--count=-3"},
                "--count takes a whole number of readings from 1 up, not '-3'"},
        Refused{"CountWithUnit",
                {"watch", "--count", "2x"},
                "--count takes a whole number of readings from 1 up, not '2x'"},
        Refused{"CountEmpty",
                {"watch", "--count="},
                "--count takes a whole number of readings from 1 up, not ''"},
        Refused{"CountTooBig",
                {"watch", "--count", "99999999999999999999999"},
                "--count takes a whole number of readings from 1 up, not "
                "'99999999999999999999999'"},
        Refused{"CountWithStatus", {"status", "--count", "2"}, "--count belongs to watch"},
        Refused{"DaysWithWatch", {"watch", "--days", "2"}, "--days belongs to runs and history"},
        Refused{"JsonWithStatus", {"status", "--json"}, "--json belongs to runs and history"},
        Refused{"HistoryWithoutSerial", {"history", "--days", "2"}, "history takes one serial number"},
        Refused{"HistoryOfTwo", {"history", "PV1", "PV2"}, "history takes one serial number"},
        Refused{"DaysAndFrom",
                {"history", "PV1", "--days", "2", "--from", "2026-12-01"},
                "--days or --from, not both"},
        Refused{"ToWithoutFrom", {"history", "PV1", "--to", "2026-12-01"}, "--to needs --from"},
        Refused{"ToBeforeFrom",
                {"history", "PV1", "--from", "2026-12-10", "--to", "2026-12-09"},
                "--to comes before --from"},
        Refused{"PastAYear",
                {"history", "PV1", "--from=2025-01-01", "--to=2026-01-02"},
                "a history spans at most 366 days"},
        Refused{"NoSuchDay",
                {"history", "PV1", "--from", "2026-02-30"},
                "--from takes a date as YYYY-MM-DD, not '2026-02-30'"},
        Refused{"DayMonthYear",
                {"history", "PV1", "--from", "10.12.2026"},
                "--from takes a date as YYYY-MM-DD, not '10.12.2026'"},
        Refused{"FromWithRuns", {"runs", "--from", "2026-12-01"}, "--from belongs to history"},
        Refused{"DaysWithoutNumber", {"runs", "--days"}, "--days needs a number"},
        Refused{"DaysZero",
                {"runs", "--days", "0"},
                "--days takes a whole number of days from 1 to 366, not '0'"},
        Refused{"DaysPastAYear",
                {"runs", "--days=367"},
                "--days takes a whole number of days from 1 to 366, not '367'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravolix::ctl
