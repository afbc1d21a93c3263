#include <gtest/gtest.h>

#include "CommandLine.h"
#include "CtlErrors.h"

namespace pravolix::ctl {
namespace {

struct Accepted {
    const char* name;
    std::vector<std::string> arguments;
    Command command;
    std::vector<std::string> serials;
    std::optional<std::uint64_t> count;
    std::optional<int> days = {};
    bool json = false;
};

class AcceptedCommandLine : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedCommandLine, GivesCommandSerialsAndCount) {
    const Invocation invocation = parseCommandLine(GetParam().arguments);
    EXPECT_EQ(invocation.command, GetParam().command);
    EXPECT_EQ(invocation.serials, GetParam().serials);
    EXPECT_EQ(invocation.count, GetParam().count);
    EXPECT_EQ(invocation.days, GetParam().days);
    EXPECT_EQ(invocation.json, GetParam().json);
}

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
        Accepted{"RunsDaysWithEquals", {"--days=366", "runs"}, Command::Runs, {}, {}, 366}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

class RefusedCommandLine : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedCommandLine, RaisesAUsageErrorSayingWhy) {
    try {
        parseCommandLine(GetParam().arguments);
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
        EXPECT_EQ(error.status(), 2);
    }
}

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
        Refused{"DaysWithWatch", {"watch", "--days", "2"}, "--days belongs to runs"},
        Refused{"JsonWithStatus", {"status", "--json"}, "--json belongs to runs"},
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
