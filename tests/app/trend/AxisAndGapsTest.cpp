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

namespace pravolix::test {
namespace {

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

struct TimeCase {
    const char* name;
    QTime from;
    QTime to;
    std::vector<QTime> ticks;
};

class TimeTicks : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeTicks, FallOnRoundSecondsOrMinutes) {
    const QDate day(2024, 1, 31);
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime from(day, GetParam().from, berlin);
    const QDateTime to(day, GetParam().to, berlin);
    const AxisScale scale =
        timeScale(from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch(), from.offsetFromUtc());
    std::vector<QTime> ticks;
    for (const double tick : scale.ticks())
        ticks.push_back(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(tick), berlin).time());
    EXPECT_EQ(ticks, GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimeTicks,
    ::testing::Values(TimeCase{"Minute",
                               QTime(14, 25, 1),
                               QTime(14, 26, 1),
                               {QTime(14, 25, 0), QTime(14, 25, 15), QTime(14, 25, 30),
                                QTime(14, 25, 45), QTime(14, 26, 0), QTime(14, 26, 15)}},
                      TimeCase{"PumpDown",
                               QTime(5, 44, 5),
                               QTime(5, 47, 8),
                               {QTime(5, 44, 0), QTime(5, 45, 0), QTime(5, 46, 0), QTime(5, 47, 0),
                                QTime(5, 48, 0)}},
                      TimeCase{"Shift",
                               QTime(6, 10, 0),
                               QTime(14, 5, 0),
                               {QTime(6, 0), QTime(8, 0), QTime(10, 0), QTime(12, 0), QTime(14, 0),
                                QTime(16, 0)}}),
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

TEST_P(LiveGapRule, BreaksTheLineAfterARunChangeTroubleOrSilence) {
    const LiveCase& c = GetParam();
    LiveGaps gaps;
    gaps.runStarted(1000);
    EXPECT_FALSE(gaps.before(10000)) << "the first reading follows nothing";
    EXPECT_FALSE(gaps.before(11000));
    if (c.newRun) gaps.runStarted(1000);
    if (c.linkTrouble) gaps.linkInterrupted();
    EXPECT_EQ(gaps.before(11000 + c.step), c.gap);
    EXPECT_FALSE(gaps.before(12000 + c.step)) << "the break is one reading's";
}

INSTANTIATE_TEST_SUITE_P(Table, LiveGapRule,
                         ::testing::Values(LiveCase{"NextReading", false, false, 1000, false},
                                           LiveCase{"ThreeIntervals", false, false, 3000, false},
                                           LiveCase{"Silence", false, false, 3001, true},
                                           LiveCase{"TwentyTwoSeconds", false, false, 22000, true},
                                           LiveCase{"NewRunAtOnce", true, false, 500, true},
                                           LiveCase{"NoReplyOrLost", false, true, 1000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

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
    history.append(start.addSecs(86400).toMSecsSinceEpoch(), 40, ReadingState::VacuumOk);
    EXPECT_EQ(trendTitle("PV000001", history, "PRAVOLIX_240131_142501.txt"),
              "Pravolix S/N PV000001, 31.01.2024 14:25:01 to 01.02.2024 14:25:01, "
              "PRAVOLIX_240131_142501.txt");
    EXPECT_EQ(pictureFileName("PV000001", start, "png"), "PRAVOLIX_PV000001_240131_142501.png");
    EXPECT_EQ(pictureFileName("A/B 7", start, "svg"), "PRAVOLIX_A_B_7_240131_142501.svg");
}

}  // namespace
}  // namespace pravolix::test
