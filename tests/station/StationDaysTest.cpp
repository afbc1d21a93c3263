// One monitor's daily logs read as one series, from a folder the test
// writes through the log's own layout: whole days, a missing one, a record
// cut short at a log's end, foreign lines, a file that is no log, both clock
// changes of a year in Berlin, and a window of moments.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LocalZone.h"
#include "LogFileSource.h"
#include "LogFormat.h"
#include "StationDays.h"
#include "TempDir.h"

namespace pravolix::test {
namespace {

constexpr const char* kSerial = "PV000001";
constexpr std::int64_t kMinute = 60000;

// One day's log as the test writes it.
struct DayFile {
    // Foreign lines, each put before the record of that index.
    std::map<std::size_t, std::string> foreign;
    // Bytes after the last record: a record cut short.
    std::string tail;
    // Not a data log at all.
    bool noLog = false;
    // A folder in the log's place: it opens, and its read fails.
    bool unreadable = false;
};

struct DayExpected {
    const char* day;
    bool missing = false;
    int skipped = 0;
    bool cut = false;
    bool problem = false;
};

struct SpanCase {
    const char* name;
    // Readings every `stepMinutes` from `first` (local) to before `end`.
    const char* first;
    const char* end;
    int stepMinutes;
    DaySpan span;
    // Days left out of the folder, and how the others are spoiled.
    std::vector<const char*> missing;
    std::map<std::string, DayFile> spoiled;
    std::vector<DayExpected> days;
    // The window: minutes after `first`; none when 0.
    int fromMinute = 0;
    int untilMinute = 0;
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

QDate date(const char* text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); }
QDateTime local(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

struct Written {
    std::int64_t moment;
    int value;
};

// Writes the folder; returns the readings of the whole records, in order.
std::vector<Written> writeFolder(const TempDir& folder, const SpanCase& c) {
    const LogFormat format;
    std::map<QDate, std::vector<Written>> byDay;
    const QDateTime end = local(c.end);
    int i = 0;
    for (QDateTime at = local(c.first); at < end; at = at.addSecs(c.stepMinutes * 60), ++i)
        byDay[at.date()].push_back({at.toMSecsSinceEpoch(), 760 - i % 700});
    std::vector<Written> whole;
    for (const auto& [day, readings] : byDay) {
        const std::string key = day.toString(Qt::ISODate).toStdString();
        bool left = false;
        for (const char* missing : c.missing) left = left || key == missing;
        if (left) continue;
        const auto spoiled = c.spoiled.find(key);
        const DayFile file = spoiled == c.spoiled.end() ? DayFile{} : spoiled->second;
        const std::string path = folder.file(LogFormat::dailyFileName(kSerial, day));
        if (file.unreadable) {
            QDir().mkpath(QString::fromStdString(path));
            continue;
        }
        std::string text = file.noLog ? "Not a log\r\n" : format.header("1.0.2.7", kSerial);
        for (std::size_t r = 0; r < readings.size(); ++r) {
            const auto foreign = file.foreign.find(r);
            if (foreign != file.foreign.end()) text += foreign->second;
            text += format.record(std::to_string(readings[r].value),
                                  QDateTime::fromMSecsSinceEpoch(readings[r].moment));
            if (!file.noLog) whole.push_back(readings[r]);
        }
        text += file.tail;
        writeFile(path, text);
    }
    return whole;
}

class StationDaysRead : public ::testing::TestWithParam<SpanCase> {};

TEST_P(StationDaysRead, EveryWholeRecordOnceInTimeOrderAndEachDayTold) {
    const LocalZone zone("Europe/Berlin");
    const SpanCase& c = GetParam();
    const TempDir folder;
    std::vector<Written> expected = writeFolder(folder, c);
    StationDaysQuery query{folder.path(), kSerial, c.span, 100};
    const std::int64_t first = local(c.first).toMSecsSinceEpoch();
    if (c.untilMinute > 0) {
        query.from = first + c.fromMinute * kMinute;
        query.until = first + c.untilMinute * kMinute;
        std::erase_if(expected, [&](const Written& w) {
            return w.moment < query.from || w.moment >= query.until;
        });
    }

    const std::optional<StationDays> read = readStationDays(query);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->history.size(), expected.size());
    // A day without readings before this one: the series breaks there.
    std::set<std::int64_t> afterAGap;
    for (const DayExpected& day : c.days)
        if (day.missing || day.problem)
            for (const Written& w : expected)
                if (QDateTime::fromMSecsSinceEpoch(w.moment).date() > date(day.day)) {
                    afterAGap.insert(w.moment);
                    break;
                }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ReadingHistory::Entry entry = read->history.at(i);
        ASSERT_EQ(entry.position, expected[i].moment)
            << i << " "
            << QDateTime::fromMSecsSinceEpoch(expected[i].moment)
                   .toString(Qt::ISODateWithMs)
                   .toStdString();
        EXPECT_EQ(entry.value, expected[i].value) << i;
        EXPECT_EQ(entry.gapBefore, i > 0 && afterAGap.count(entry.position) > 0) << i;
    }
    ASSERT_EQ(read->days.size(), c.days.size());
    for (std::size_t d = 0; d < c.days.size(); ++d) {
        const DayNote& note = read->days[d];
        const DayExpected& want = c.days[d];
        SCOPED_TRACE(want.day);
        EXPECT_EQ(note.day, date(want.day));
        EXPECT_EQ(note.missing, want.missing);
        EXPECT_EQ(note.skippedLines, want.skipped);
        EXPECT_EQ(note.cutLine > 0, want.cut);
        EXPECT_EQ(!note.problem.empty(), want.problem) << note.problem;
    }
}

const DaySpan kMarch{date("2026-03-28"), date("2026-03-30")};
const DaySpan kOctober{date("2026-10-24"), date("2026-10-26")};

INSTANTIATE_TEST_SUITE_P(
    Days, StationDaysRead,
    ::testing::Values(
        // The clock jumps from 02:00 to 03:00: ten minutes are ten minutes.
        SpanCase{"SpringForward",
                 "2026-03-28T00:00:00",
                 "2026-03-31T00:00:00",
                 10,
                 kMarch,
                 {},
                 {},
                 {{"2026-03-28"}, {"2026-03-29"}, {"2026-03-30"}}},
        // 02:00 to 03:00 is lived twice; the log shows it twice, without offsets.
        SpanCase{"AutumnBackOneHourLivedTwice",
                 "2026-10-24T00:00:00",
                 "2026-10-27T00:00:00",
                 5,
                 kOctober,
                 {},
                 {},
                 {{"2026-10-24"}, {"2026-10-25"}, {"2026-10-26"}}},
        SpanCase{"MissingDayIsAGap",
                 "2026-03-10T08:00:00",
                 "2026-03-13T00:00:00",
                 7,
                 {date("2026-03-10"), date("2026-03-12")},
                 {"2026-03-11"},
                 {},
                 {{"2026-03-10"}, {"2026-03-11", true}, {"2026-03-12"}}},
        SpanCase{"DaysOutsideTheFolderAtBothEnds",
                 "2026-03-10T08:00:00",
                 "2026-03-11T00:00:00",
                 30,
                 {date("2026-03-09"), date("2026-03-11")},
                 {},
                 {},
                 {{"2026-03-09", true}, {"2026-03-10"}, {"2026-03-11", true}}},
        SpanCase{"CutLastRecordSkipped",
                 "2026-03-10T08:00:00",
                 "2026-03-12T00:00:00",
                 7,
                 {date("2026-03-10"), date("2026-03-11")},
                 {},
                 {{"2026-03-10", DayFile{{}, "10.03.2026\t23:59:59\t7", false}}},
                 {{"2026-03-10", false, 1, true}, {"2026-03-11"}}},
        SpanCase{
            "ForeignLinesSkippedAndCounted",
            "2026-03-10T08:00:00",
            "2026-03-11T00:00:00",
            7,
            {date("2026-03-10"), date("2026-03-10")},
            {},
            {{"2026-03-10", DayFile{{{0, "# edited by hand\r\n"},
                                     {5, "10.03.2026\t09:0\r\n"},  // cut short, then written on
                                     {9, "31.02.2026\t10:00:00\t500\r\n"},
                                     // The date and hour of the records around them.
                                     {12, "10.03.2026\t09:61:00\t500\r\n"},
                                     {13, "10.03.2026\t09:3x:00\t500\r\n"},
                                     {20, std::string(3000, 'x') + "\n"},
                                     {40, "\r\n"}},
                                    "",
                                    false}}},
            {{"2026-03-10", false, 7, false}}},
        SpanCase{"AFolderInTheLogsPlaceIsAGap",
                 "2026-03-10T08:00:00",
                 "2026-03-13T00:00:00",
                 30,
                 {date("2026-03-10"), date("2026-03-12")},
                 {},
                 {{"2026-03-11", DayFile{{}, "", false, true}}},
                 {{"2026-03-10"}, {"2026-03-11", false, 0, false, true}, {"2026-03-12"}}},
        SpanCase{"AFileThatIsNoLogIsAGap",
                 "2026-03-10T08:00:00",
                 "2026-03-13T00:00:00",
                 30,
                 {date("2026-03-10"), date("2026-03-12")},
                 {},
                 {{"2026-03-11", DayFile{{}, "", true}}},
                 {{"2026-03-10"}, {"2026-03-11", false, 0, false, true}, {"2026-03-12"}}},
        // The service's last day before its start: later seconds are its own.
        SpanCase{"OnlyTheWindow",
                 "2026-10-24T12:00:00",
                 "2026-10-26T12:00:00",
                 5,
                 kOctober,
                 {},
                 {},
                 {{"2026-10-24"}, {"2026-10-25"}, {"2026-10-26"}},
                 600,
                 600 + 24 * 60 + 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StationDaysProgress, CountsEveryLogsBytesAndStopsWhenTold) {
    const LocalZone zone("Europe/Berlin");
    const TempDir folder;
    SpanCase c{"",
               "2026-03-01T00:00:00",
               "2026-03-04T00:00:00",
               1,
               {date("2026-03-01"), date("2026-03-03")},
               {},
               {},
               {}};
    writeFolder(folder, c);
    std::uint64_t total = 0;
    for (const char* day : {"2026-03-01", "2026-03-02", "2026-03-03"})
        total += readFile(folder.file(LogFormat::dailyFileName(kSerial, date(day)))).size();
    std::vector<std::uint64_t> seen;
    const StationDaysQuery query{folder.path(), kSerial, c.span, 100};
    const auto all = readStationDays(query, [&](std::uint64_t read, std::uint64_t of) {
        EXPECT_EQ(of, total);
        seen.push_back(read);
        return true;
    });
    ASSERT_TRUE(all);
    EXPECT_EQ(all->history.size(), 3u * 24 * 60);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), total);
    int calls = 0;
    EXPECT_FALSE(readStationDays(query, [&](std::uint64_t, std::uint64_t) { return ++calls < 2; }))
        << "stopped";
    EXPECT_EQ(calls, 2) << "at once";
}

// The service notes what a day's log holds before its station writes on,
// and reads back only that: a record cut short at its end is not in it,
// and the records the station adds after are not read.
TEST(StationDaysLastDay, OnlyWhatTheLogHeldBeforeItsWriterTookItOver) {
    const LocalZone zone("Europe/Berlin");
    const TempDir folder;
    SpanCase c{"",
               "2026-03-01T12:00:00",
               "2026-03-03T00:00:00",
               10,
               {date("2026-03-01"), date("2026-03-02")},
               {},
               {},
               {}};
    const std::vector<Written> before = writeFolder(folder, c);
    const std::string last = folder.file(LogFormat::dailyFileName(kSerial, date("2026-03-02")));
    const std::string held = readFile(last);
    writeFile(last, held + "02.03.2026\t23:55:00\t74");
    const std::uint64_t limit = wholeLinesSize(last);
    EXPECT_EQ(limit, held.size()) << "the cut record is no whole line";
    // The writer takes the cut record back and writes on.
    writeFile(last, held + LogFormat().record("5", local("2026-03-02T23:58:00")));
    StationDaysQuery query{folder.path(), kSerial, c.span, 100};
    query.lastDayBytes = limit;
    const auto read = readStationDays(query);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->history.size(), before.size());
    EXPECT_EQ(read->history.at(before.size() - 1).position, before.back().moment);
    EXPECT_EQ(wholeLinesSize(folder.file("none.txt")), 0u);
}

}  // namespace
}  // namespace pravolix::test
