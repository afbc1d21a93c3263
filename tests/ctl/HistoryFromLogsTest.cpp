// pravolixctl history and runs --days against a real pravolixd whose log
// folder the test wrote before it started: days of one monitor with
// pump-downs, a missing day, a foreign line and a record cut short.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <string>
#include <vector>

#include "CtlRun.h"
#include "LogFormat.h"
#include "PumpDownSeries.h"
#include "ServiceProcess.h"
#include "TempDir.h"
#include "TimeText.h"

namespace pravolix::ctl::test {
namespace {

using namespace std::chrono_literals;
using pravolix::service::test::run;
using pravolix::service::test::ServiceProcess;

constexpr const char* kSerial = "PV000001";
constexpr std::uint16_t kWarningLevel = 100;
constexpr std::int64_t kVent = 3 * 60 * 1000;
constexpr std::int64_t kRun = 20 * 60 * 1000;
constexpr const char* kCut = "17.12.2026\t10:0";

struct Written {
    std::int64_t moment;
    int value;
};

// A day of `runs` pump-downs from 08:00, a reading a second; a foreign line
// and a cut record when asked. Returns the whole records, in order.
std::vector<Written> writeDay(const pravolix::test::TempDir& folder, const QDate& day, int runs,
                              bool spoiled) {
    ReadingHistory history;
    SeriesMaker maker(history, QDateTime(day, QTime(8, 0)).toMSecsSinceEpoch(), 1000,
                      kWarningLevel);
    maker.hold(760, kVent);
    for (int i = 0; i < runs; ++i) {
        maker.pumpDown({760, 15.0 + i, 60.0 + 2 * i}, kRun);
        maker.hold(760, kVent);
    }
    const LogFormat format;
    std::string text = format.header("1.0.2.7", kSerial);
    std::vector<Written> whole;
    history.forEach(0, history.size(), [&](std::size_t i, const ReadingHistory::Entry& entry) {
        if (spoiled && i == 100) text += "a line another program left\r\n";
        text += format.record(std::to_string(entry.value),
                              QDateTime::fromMSecsSinceEpoch(entry.position));
        whole.push_back({entry.position, entry.value});
    });
    if (spoiled) text += kCut;
    pravolix::test::writeFile(folder.file(LogFormat::dailyFileName(kSerial, day)), text);
    return whole;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        parts.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

TEST(HistoryFromLogs, EveryWholeRecordOnceInOrderTheDaysToldAndTheRunsBeforeTheStart) {
    const pravolix::test::TempDir logs;
    const QDate today = QDate::currentDate();
    std::vector<Written> expected;
    for (const auto& [back, runs, spoiled] :
         std::vector<std::tuple<int, int, bool>>{{4, 2, false}, {2, 2, true}, {1, 1, false}}) {
        const auto day = writeDay(logs, today.addDays(-back), runs, spoiled);
        expected.insert(expected.end(), day.begin(), day.end());
    }
    // Another monitor keeps the service busy meanwhile; the logs' own is gone.
    ServiceProcess service(run(
        "[device]\ndescription = PRAVOLIX VM\nserial = PV000002\nscenario = steady\nvalue = 742\n",
        "[System]\nInterval=1000\n[Config]\nDelay=0\nWLevel=" + std::to_string(kWarningLevel) +
            "\n[Service]\nLogDir=" + logs.path() + "\n"));
    ASSERT_TRUE(service.notify().waitFor("READY=1", 10s)) << service.journal();

    const std::string from = today.addDays(-4).toString(Qt::ISODate).toStdString();
    const std::string to = today.addDays(-1).toString(Qt::ISODate).toStdString();
    CtlRun history(service.socketPath(), {"history", kSerial, "--from", from, "--to", to});
    ASSERT_TRUE(history.finish(60s));
    ASSERT_EQ(history.exitCode(), 0) << history.errors();
    const std::vector<std::string> lines = history.outputLines();
    ASSERT_EQ(lines.size(), expected.size()) << history.errors();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> parts = words(lines[i]);
        ASSERT_EQ(parts.size(), 4u) << lines[i];
        EXPECT_EQ(parts[0], timeText(QDateTime::fromMSecsSinceEpoch(expected[i].moment))) << i;
        EXPECT_EQ(parts[1], kSerial);
        EXPECT_EQ(parts[2], std::to_string(expected[i].value)) << i;
    }
    const std::string missing = today.addDays(-3).toString(Qt::ISODate).toStdString();
    const std::string spoiled = today.addDays(-2).toString(Qt::ISODate).toStdString();
    EXPECT_NE(history.errors().find(std::string(kSerial) + " " + missing + ": no log, a gap"),
              std::string::npos)
        << history.errors();
    // The foreign line and the record cut short at the log's end.
    EXPECT_NE(history.errors().find(std::string(kSerial) + " " + spoiled + ": 2 lines skipped, line "),
              std::string::npos)
        << history.errors();
    // The days without a remark are not told.
    EXPECT_EQ(history.errors().find(from + ":"), std::string::npos) << history.errors();

    // As JSON: watch's reading object, the series' break after the missing day marked.
    CtlRun json(service.socketPath(), {"history", kSerial, "--days=5", "--json"});
    ASSERT_TRUE(json.finish(60s));
    ASSERT_EQ(json.exitCode(), 0) << json.errors();
    const std::vector<std::string> objects = json.outputLines();
    ASSERT_EQ(objects.size(), expected.size()) << json.errors();
    std::size_t gaps = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const QJsonObject object =
            QJsonDocument::fromJson(QByteArray::fromStdString(objects[i])).object();
        EXPECT_EQ(object.value("value").toInt(-1), expected[i].value) << objects[i];
        if (object.value("gap_before").toBool()) {
            ++gaps;
            EXPECT_GT(expected[i].moment - expected[i - 1].moment, 3600 * 1000) << i;
        }
    }
    // Between the days: three nights, one of them over the missing day.
    EXPECT_EQ(gaps, 2u);

    CtlRun unknown(service.socketPath(), {"history", "PV000009", "--days", "7"});
    ASSERT_TRUE(unknown.finish());
    EXPECT_EQ(unknown.exitCode(), 1);
    EXPECT_NE(unknown.errors().find("no station PV000009"), std::string::npos) << unknown.errors();

    // The runs of the days before the service started, from its logs.
    CtlRun runs(service.socketPath(), {"runs", "--days", "7"});
    ASSERT_TRUE(runs.finish(60s));
    ASSERT_EQ(runs.exitCode(), 0) << runs.errors();
    const std::vector<std::string> listed = runs.outputLines();
    ASSERT_EQ(listed.size(), 5u) << runs.output();
    const int backs[] = {4, 4, 2, 2, 1};
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].substr(0, 10), today.addDays(-backs[i]).toString(Qt::ISODate).toStdString())
            << listed[i];
        EXPECT_NE(listed[i].find(" PV000001 WLevel after "), std::string::npos) << listed[i];
        // Five usual runs make the baseline they are judged by.
        EXPECT_TRUE(listed[i].ends_with(", ok")) << listed[i];
    }
    CtlRun lastTwo(service.socketPath(), {"runs", "--days", "2", "--json", kSerial});
    ASSERT_TRUE(lastTwo.finish(60s));
    ASSERT_EQ(lastTwo.exitCode(), 0) << lastTwo.errors();
    EXPECT_EQ(lastTwo.outputLines().size(), 1u) << lastTwo.output();
}

}  // namespace
}  // namespace pravolix::ctl::test
