// Axis ticks, live gaps, log gaps and same-second spreading: plain rules.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <string>
#include <vector>

#include "AxisScale.h"
#include "DataLogFile.h"
#include "DataLogReader.h"
#include "LiveGaps.h"
#include "LogFormat.h"
#include "PictureNaming.h"
#include "TempDir.h"
#include "TimeTicks.h"

namespace pravolix::test {
namespace {

// The ticks must enclose the range: 0 to 760 in steps of 200 ends at 800, and 30 to 760 starts at
// 0.
struct TickCase {
    const char* name;
    double low;
    double high;
    std::vector<double> ticks;
};

class LinearTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(LinearTicks, AreRoundStepsOfOneTwoOrFive) {
    EXPECT_EQ(linearScale(GetParam().low, GetParam().high).ticks(), GetParam().ticks);
}

// -99 to 120 is widened on both sides, to -100 and 150. A single value has no width to divide into
// steps, so 42 gets one unit on either side: 41, 42, 43.
INSTANTIATE_TEST_SUITE_P(
    Table, LinearTicks,
    ::testing::Values(TickCase{"Atmosphere", 0, 760, {0, 200, 400, 600, 800}},
                      TickCase{"Thousand", 0, 1000, {0, 200, 400, 600, 800, 1000}},
                      TickCase{"ThirtyUp", 30, 760, {0, 200, 400, 600, 800}},
                      TickCase{"SingleValue", 42, 42, {41, 42, 43}},
                      TickCase{"Small", 0, 12, {0, 5, 10, 15}},
                      TickCase{"BelowZero", -99, 120, {-100, -50, 0, 50, 100, 150}},
                      TickCase{"ReadingNumbers", 1, 7, {0, 2, 4, 6, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

// Labels 7 pixels a character, on a plot of `width` pixels.
struct TimeCase {
    const char* name;
    QDateTime first;
    QDateTime last;
    double width;
    std::vector<QString> labels;
};

class TimeAxisTicks : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeAxisTicks, AreTheFinestWhoseLabelsFitAndCoverTheData) {
    const TimeCase& c = GetParam();
    const auto textWidth = [](const QString& label) { return 7.0 * label.size(); };
    const TimeTicks ticks =
        timeTicks(c.first.toMSecsSinceEpoch(), c.last.toMSecsSinceEpoch(), c.width, textWidth);
    EXPECT_EQ(ticks.labels, c.labels);
    ASSERT_EQ(ticks.ticks.size(), ticks.labels.size());
    // The axis starts and ends on a tick, within one step of the data.
    EXPECT_LE(ticks.from(), c.first.toMSecsSinceEpoch());
    // The second tick lies past the first reading, so no empty step stands before the data; the
    // last but one does the same at the other end. Minute ends at 14:26:01, between the ticks
    // 14:26:00 and 14:26:10.
    EXPECT_GT(ticks.ticks[1], c.first.toMSecsSinceEpoch());
    EXPECT_GE(ticks.to(), c.last.toMSecsSinceEpoch());
    EXPECT_LT(ticks.ticks[ticks.ticks.size() - 2], c.last.toMSecsSinceEpoch());
    // The width is shared out as if there were one tick more. Minute: 8 labels give 650 / 9 = 72
    // pixels for 8 characters of 7, plus the spacing. Steps of 5 s would need 14 labels with 43
    // pixels each, less than the 56 of the text alone.
    for (const QString& label : ticks.labels)
        EXPECT_LE(textWidth(label) + kTimeLabelSpacing, c.width / (ticks.ticks.size() + 1.0));
}

// Local time, which QDateTime takes by default, so the expected labels are wall clock times and a
// day with a clock change is not 24 hours long.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// DaysAndHours and DaysNarrow share one span and differ in width. At 1200 pixels eleven 84-pixel
// labels get 100 each; at 650 even twelve-hour steps, 7 labels with 81 pixels each, are too tight,
// so whole days without the time remain.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeAxisTicks,
    ::testing::Values(TimeCase{"Minute",
                               at(2024, 1, 31, 14, 25, 1),
                               at(2024, 1, 31, 14, 26, 1),
                               650,
                               {"14:25:00", "14:25:10", "14:25:20", "14:25:30", "14:25:40",
                                "14:25:50", "14:26:00", "14:26:10"}},
                      TimeCase{"Shift",
                               at(2024, 1, 31, 6, 10),
                               at(2024, 1, 31, 14, 5),
                               650,
                               {"06:00", "07:00", "08:00", "09:00", "10:00", "11:00", "12:00",
                                "13:00", "14:00", "15:00"}},
                      TimeCase{"DaysAndHours",
                               at(2024, 1, 31, 6, 0),
                               at(2024, 2, 2, 18, 0),
                               1200,
                               {"31.01. 06:00", "31.01. 12:00", "31.01. 18:00", "01.02. 00:00",
                                "01.02. 06:00", "01.02. 12:00", "01.02. 18:00", "02.02. 00:00",
                                "02.02. 06:00", "02.02. 12:00", "02.02. 18:00"}},
                      TimeCase{"DaysNarrow",
                               at(2024, 1, 31, 6, 0),
                               at(2024, 2, 2, 18, 0),
                               650,
                               {"31.01.", "01.02.", "02.02.", "03.02."}},
                      // Two-week steps on Mondays; the clock change of 27.10. moves no tick.
                      TimeCase{"Quarter",
                               at(2024, 10, 3, 9, 30),
                               at(2024, 12, 30, 17, 0),
                               650,
                               {"30.09.", "14.10.", "28.10.", "11.11.", "25.11.", "09.12.",
                                "23.12.", "06.01."}},
                      TimeCase{"Year",
                               at(2024, 1, 15),
                               at(2025, 1, 15),
                               650,
                               {"Jan 2024", "Mar 2024", "May 2024", "Jul 2024", "Sep 2024",
                                "Nov 2024", "Jan 2025", "Mar 2025"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each reading's step after the one before (ms), and what happened in between.
struct LiveCase {
    const char* name;
    bool newRun;
    bool linkTrouble;
    std::int64_t step;
    bool gap;
};

class LiveGapRule : public ::testing::TestWithParam<LiveCase> {};

// Two readings one interval apart come first, then the case's event, then the reading in question.
// before() also takes the reading's time as its new reference: after a silence of 22000 ms the
// next reading, 1000 ms later, is no gap.
TEST_P(LiveGapRule, BreaksTheLineAfterARunChangeTroubleOrSilence) {
    const LiveCase& c = GetParam();
    LiveGaps gaps;
    gaps.runStarted(1000);
    EXPECT_FALSE(gaps.before(10000)) << "the first reading follows nothing";
    EXPECT_FALSE(gaps.before(11000));
    // Starting a run again, even with the same interval, breaks the line whatever time has passed:
    // in NewRunAtOnce the reading comes just 500 ms after the last.
    if (c.newRun) gaps.runStarted(1000);
    if (c.linkTrouble) gaps.linkInterrupted();
    EXPECT_EQ(gaps.before(11000 + c.step), c.gap);
    EXPECT_FALSE(gaps.before(12000 + c.step)) << "the break is one reading's";
}

// The limit is three intervals, and the limit itself still joins: with an interval of 1000, a step
// of 3000 keeps the line and 3001 breaks it.
INSTANTIATE_TEST_SUITE_P(Table, LiveGapRule,
                         ::testing::Values(LiveCase{"NextReading", false, false, 1000, false},
                                           LiveCase{"ThreeIntervals", false, false, 3000, false},
                                           LiveCase{"Silence", false, false, 3001, true},
                                           LiveCase{"TwentyTwoSeconds", false, false, 22000, true},
                                           LiveCase{"NewRunAtOnce", true, false, 500, true},
                                           LiveCase{"NoReplyOrLost", false, true, 1000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bytes of a log as the program's own classes write them, one record per time. The value is
// 500 throughout, since the tests using it look only at times and the serial number.
std::string logOf(const std::vector<QDateTime>& times) {
    TempDir dir;
    DataLogFile log;
    log.create(dir.file("log.txt"));
    const LogFormat format{true, '\t', ':'};
    log.write(format.header("1.0.2.7", "PV000001"));
    for (const QDateTime& time : times) log.write(format.record("500", time));
    log.close();
    return readFile(dir.file("log.txt"));
}

TEST(DataLogTimes, ReadingsOfOneSecondAreSpreadOverIt) {
    const QDateTime start(QDate(2024, 1, 31), QTime(14, 25, 1));
    // Interval 250: four readings a second, the last second cut short.
    std::vector<QDateTime> times;
    for (int i = 0; i < 10; ++i) times.push_back(start.addSecs(i / 4));
    const ReadingHistory history = readDataLog(logOf(times), 100);
    const std::int64_t base = start.toMSecsSinceEpoch();
    // The log keeps whole seconds, so the reader divides each second by the number of readings in
    // it: four stand 250 ms apart, the two of the last second 500. That widest step is twice the
    // median, within the limit for a gap.
    const std::int64_t expected[] = {0, 250, 500, 750, 1000, 1250, 1500, 1750, 2000, 2500};
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(history.at(i).position - base, expected[i]) << i;
        EXPECT_FALSE(history.at(i).gapBefore) << i;
    }
}

TEST(DataLogTimes, AStepOverThreeTimesTheMedianIsAGap) {
    const QDateTime start(QDate(2024, 1, 31), QTime(14, 25, 1));
    // One reading a second, a 22 s silence after the fifth, 3 s after the tenth.
    std::vector<QDateTime> times;
    int second = 0;
    for (int i = 0; i < 15; ++i) {
        times.push_back(start.addSecs(second));
        // Gives seconds 0 to 4, 26 to 30 and 33 to 37. The median step is 1 s, so 22 s is a gap,
        // while 3 s, exactly three times the median, is not.
        second += i == 4 ? 22 : i == 9 ? 3 : 1;
    }
    const ReadingHistory history = readDataLog(logOf(times), 100);
    for (std::size_t i = 0; i < history.size(); ++i)
        EXPECT_EQ(history.at(i).gapBefore, i == 5) << i;
    EXPECT_EQ(dataLogSerial(logOf(times)), "PV000001");
}

TEST(PictureNaming, TitleAndFileNameTellSerialTimeAndSource) {
    ReadingHistory history;
    const QDateTime start(QDate(2024, 1, 31), QTime(14, 25, 1));
    history.append(start.toMSecsSinceEpoch(), 760, ReadingState::VacuumOk);
    history.append(start.addSecs(3599).toMSecsSinceEpoch(), 50, ReadingState::VacuumOk);
    EXPECT_EQ(trendTitle("PV000001", history, "live"),
              "Pravolix S/N PV000001, 31.01.2024 14:25:01 to 15:25:00, live");
    // A last reading exactly one day later has the same clock time, so the title must give the
    // date again to tell the end from the start.
    history.append(start.addSecs(86400).toMSecsSinceEpoch(), 40, ReadingState::VacuumOk);
    EXPECT_EQ(trendTitle("PV000001", history, "PRAVOLIX_240131_142501.txt"),
              "Pravolix S/N PV000001, 31.01.2024 14:25:01 to 01.02.2024 14:25:01, "
              "PRAVOLIX_240131_142501.txt");
    EXPECT_EQ(pictureFileName("PV000001", start, "png"), "PRAVOLIX_PV000001_240131_142501.png");
    // A slash in the serial number would split the file name into a path, so it becomes an
    // underscore, as the space does.
    EXPECT_EQ(pictureFileName("A/B 7", start, "svg"), "PRAVOLIX_A_B_7_240131_142501.svg");
}

}  // namespace
}  // namespace pravolix::test
