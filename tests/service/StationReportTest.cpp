/*
 * Drives a StationReport through a few steps and compares the two texts it then gives: the summary
 * for the status line and the name of the state. Each row of the table holds a lambda with the
 * steps and both expected texts, and the one test body runs every row on a new report, so no row
 * depends on another. The row's name becomes part of the test's name, so names must differ and
 * hold only letters, digits and underscores.
 */
#include <gtest/gtest.h>

#include <functional>

#include "StationReport.h"

namespace pravolix::service {
namespace {

TakenReading reading(int value, ReadingState state, QTime time) {
    return {value, std::to_string(value), QDateTime(QDate(2026, 12, 18), time), state};
}

// The status line's words and the station's word, as one station goes.
struct ReportCase {
    const char* name;
    std::function<void(StationReport&)> steps;
    const char* summary;
    const char* state;
};

class StationReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(StationReportTest, SaysStoppedWithTheLastReadingAsOld) {
    StationReport report;
    GetParam().steps(report);
    EXPECT_EQ(report.summary().toStdString(), GetParam().summary);
    EXPECT_EQ(stationStateName(report.state()), GetParam().state);
}

// The stop is at 14:02:40 and the summaries say 14:02: a stop is told to the minute, the last
// reading before it to the second.
const QDateTime kStop(QDate(2026, 12, 18), QTime(14, 2, 40));

INSTANTIATE_TEST_SUITE_P(
    , StationReportTest,
    testing::Values(
        ReportCase{"NothingYet", [](StationReport&) {}, "starting", "monitoring"},
        ReportCase{"Reading",
                   [](StationReport& r) {
                       r.setReading(reading(742, ReadingState::VacuumOk, QTime(14, 1)));
                   },
                   "742 mm Hg ok", "monitoring"},
        ReportCase{"StoppedByAPerson",
                   [](StationReport& r) {
                       r.setReading(reading(40, ReadingState::InitialDelay, QTime(14, 1, 58)));
                       r.setStopped("alice (uid 1000)", kStop);
                   },
                   "stopped by alice (uid 1000) at 14:02, last 40 mm Hg initial-delay at 14:01:58",
                   "stopped"},
        ReportCase{"StoppedBeforeAnyReading",
                   [](StationReport& r) { r.setStopped("root (uid 0)", kStop); },
                   "stopped by root (uid 0) at 14:02", "stopped"},
        ReportCase{"StoppedByAFault",
                   [](StationReport& r) {
                       r.setReading(reading(-5, ReadingState::MonitorError, QTime(14, 2, 39)));
                       // With an empty name the summary speaks of a monitor error instead of a
                       // person and leaves out the time of the stop; the 14:02:39 is the
                       // reading's.
                       r.setStopped({}, kStop);
                   },
                   "stopped after a monitor error, last -5 mm Hg error at 14:02:39", "stopped"},
        ReportCase{"StartedAgain",
                   [](StationReport& r) {
                       r.setReading(reading(40, ReadingState::VacuumOk, QTime(14, 1)));
                       r.setStopped("alice (uid 1000)", kStop);
                       r.setRunning();
                       // After setRunning neither alice nor the 40 may show.
                       r.setReading(reading(41, ReadingState::VacuumOk, QTime(14, 5)));
                   },
                   "41 mm Hg ok", "monitoring"},
        ReportCase{"LostWhileStopped",
                   [](StationReport& r) {
                       r.setStopped("alice (uid 1000)", kStop);
                       // The lost link wins over the stop in both texts, though nothing lifted the
                       // stop.
                       r.setLink(LinkState::Lost);
                   },
                   "lost", "lost"},
        ReportCase{"NoReply",
                   [](StationReport& r) { r.setLink(LinkState::NotAnswering); }, "no reply",
                   "no-reply"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravolix::service
