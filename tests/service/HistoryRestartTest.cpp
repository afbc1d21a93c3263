// The viewers' history across a restart of pravolixd over the simulated
// monitor: what the logs hold of the day before the start is read back, each
// whole record once and in order, then the live readings follow.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDateTime>
#include <QDir>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DailyLog.h"
#include "LogFormat.h"
#include "ServiceProcess.h"
#include "ViewerClient.h"

namespace pravolix::service::test {
namespace {

using namespace std::chrono_literals;
using Type = ServiceMessage::Type;

const std::string kSerial = "PV000001";

// A whole record of a log: its local date and time as written, and its value.
struct Record {
    std::string stamp;
    int value;
};

// The whole records of every log of kSerial in `folder`, file by file in the
// days' order, read line by line without the program's reader; only those
// from `since` on.
std::vector<Record> wholeRecords(const std::string& folder, const QDateTime& since) {
    const QStringList names =
        QDir(QString::fromStdString(folder))
            .entryList({QString::fromStdString("PRAVOLIX_" + kSerial + "_*.txt")}, QDir::Files,
                       QDir::Name);
    std::vector<Record> records;
    for (const QString& name : names) {
        const std::string text = pravolix::test::readFile(folder + "/" + name.toStdString());
        std::size_t at = 0;
        for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
            const std::string line = text.substr(at, end - at);
            // dd.MM.yyyy<TAB>hh:mm:ss<TAB>value
            if (line.size() < 21 || line[2] != '.' || line[10] != '\t' || line[19] != '\t')
                continue;
            const std::string stamp = line.substr(0, 10) + " " + line.substr(11, 8);
            const QDateTime time = QDateTime::fromString(QString::fromStdString(stamp),
                                                         QStringLiteral("dd.MM.yyyy hh:mm:ss"));
            if (time.isValid() && time >= since)
                records.push_back({stamp, std::stoi(line.substr(20))});
        }
    }
    return records;
}

std::vector<TakenReading> historyOf(const ServiceProcess& service) {
    ViewerClient client(service.socketPath());
    const auto hello = client.message(2s);
    EXPECT_TRUE(hello && hello->type == Type::Hello);
    client.request({ViewerRequest::Op::History, {}, kSerial});
    std::vector<TakenReading> readings;
    while (const auto message = client.message(2s)) {
        if (message->type == Type::HistoryEnd) return readings;
        if (message->type == Type::History)
            readings.insert(readings.end(), message->readings.begin(), message->readings.end());
    }
    ADD_FAILURE() << "no end of the history";
    return readings;
}

TEST(HistoryAfterRestart, HoldsEveryWholeRecordOfTheLogsOnceInOrderThenTheLiveReadings) {
    const pravolix::test::TempDir logs;
    const std::string settings =
        "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=800\n"
        "[Service]\nLogDir=" +
        logs.path() + "\n";
    const std::string sim = "[device]\ndescription = PRAVOLIX VM\nserial = " + kSerial +
                            "\nscenario = steady\nvalue = 742\n";
    // The day before, in the logs already: readings 23 h ago are within the
    // day the history holds, those 25 h ago are not.
    const QDateTime now = QDateTime::currentDateTime();
    {
        DailyLog before(logs.path(), kSerial, "1.0.2.7");
        for (const int hoursAgo : {25, 23})
            for (int i = 0; i < 3; ++i)
                before.write(std::to_string(700 + i), now.addSecs(-hoursAgo * 3600 + i));
        before.close();
    }
    {
        ServiceProcess first(run(sim, settings));
        ASSERT_TRUE(first.notify().waitFor("READY=1", 5s)) << first.journal();
        std::this_thread::sleep_for(3s);
        first.signal(SIGTERM);
        ASSERT_TRUE(first.waitForExit(5s)) << first.journal();
    }
    // A power cut in the middle of a last record: "742" written as far as "74".
    const std::string today = logs.file(LogFormat::dailyFileName(kSerial, QDate::currentDate()));
    std::string text = pravolix::test::readFile(today);
    const std::size_t lastLine = text.rfind("\r\n", text.size() - 3) + 2;
    const std::string cut = text.substr(lastLine, text.size() - lastLine - 3);
    ASSERT_EQ(cut.substr(cut.size() - 3), "\t74") << cut;
    pravolix::test::writeFile(today, text + cut);

    const QDateTime restart = QDateTime::currentDateTime();
    const std::vector<Record> logged = wholeRecords(logs.path(), restart.addSecs(-24 * 3600 + 60));
    ASSERT_GT(logged.size(), 3u + 20u) << "the day before and the first run's";
    ServiceProcess second(run(sim, settings));
    ASSERT_TRUE(second.notify().waitFor("READY=1", 5s)) << second.journal();
    ASSERT_TRUE(second.waitForJournal("read back from its logs", 5s)) << second.journal();
    std::this_thread::sleep_for(500ms);

    const std::vector<TakenReading> history = historyOf(second);
    ASSERT_GT(history.size(), logged.size()) << "the logs', then the live readings";
    for (std::size_t i = 0; i < logged.size(); ++i) {
        const QDateTime time = history[i].time.toLocalTime();
        ASSERT_EQ(time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")).toStdString(),
                  logged[i].stamp)
            << i;
        ASSERT_EQ(history[i].value, logged[i].value) << i;
    }
    for (std::size_t i = logged.size(); i < history.size(); ++i) {
        EXPECT_EQ(history[i].value, 742) << i << ": no reading of the cut record";
        EXPECT_GE(history[i].time, restart) << i << ": live";
    }
    for (std::size_t i = 1; i < history.size(); ++i)
        ASSERT_LE(history[i - 1].time, history[i].time) << i;
}

}  // namespace
}  // namespace pravolix::service::test
