#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "CtlRun.h"
#include "MosquittoBroker.h"
#include "RunCutter.h"
#include "ServiceProcess.h"
#include "StationDays.h"
#include "TestSubscriber.h"
#include "ViewerClient.h"

namespace pravolix::ctl::test {
namespace {

using namespace std::chrono_literals;
using pravolix::service::test::run;
using pravolix::service::test::ServiceProcess;
using pravolix::service::test::ViewerClient;

constexpr const char* kRunTopic = "plant/PV000001/run";
constexpr const char* kRunLine = "<6>PV000001: run from ";
constexpr std::uint16_t kWarningLevel = 100;

std::int64_t msOf(const QJsonObject& run, const char* key) {
    return QDateTime::fromString(run.value(QLatin1String(key)).toString(), Qt::ISODateWithMs)
        .toMSecsSinceEpoch();
}

std::vector<std::string> runLines(const std::string& journal) {
    std::vector<std::string> lines;
    for (std::size_t at = journal.find(kRunLine); at != std::string::npos;
         at = journal.find(kRunLine, at + 1))
        lines.push_back(journal.substr(at, journal.find('\n', at) - at));
    return lines;
}

// The journal holds `text` within `wait`. Meanwhile the status messages are
// taken off the notify socket, as systemd takes them: a full socket would
// hold up the service's sd_notify, and its viewers with it.
bool journalBy(ServiceProcess& service, const std::string& text, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
        if (service.journal().find(text) != std::string::npos) return true;
        service.notify().collect(200ms);
    }
    return service.journal().find(text) != std::string::npos;
}

// A real pravolixd over a simulated monitor that plays two short pump-downs
// (a normal one, then a slow one) to a real mosquitto: each run's end is one
// journal line and the retained run topic, with the figures that the day's
// log, read back and cut, gives; `pravolixctl runs` lists both, as lines and
// as JSON. The first run ends vented, the second when a viewer stops the
// requests. About 100 s: the vent that ends a run holds 30 s.
TEST(RunsEndToEndTest, EachRunIsOneJournalLineTheRetainedRunTopicAndAPravolixctlLineAsTheLogGives) {
    mqtt::test::MosquittoBroker broker;
    mqtt::test::TestSubscriber subscriber(broker.port());
    ServiceProcess service(run(
        "[device]\ndescription = PRAVOLIX VM\nserial = PV000001\nscenario = runs\n"
        "runs = normal slow\npump_seconds = 2\nrun_seconds = 12\nvent_seconds = 36\n",
        "[System]\nInterval=1000\n[Config]\nDelay=0\nWLevel=" + std::to_string(kWarningLevel) +
            "\n[MQTT]\nUseMQ=1\nMQHost=127.0.0.1\nMQTls=off\nMQPrefix=plant\nMQPort=" +
            std::to_string(broker.port()) + "\n"));
    ASSERT_TRUE(service.notify().waitFor("READY=1", 10s)) << service.journal();

    // Vented 36 s, pumped 12 s, vented 30 s before the run counts as ended.
    // The vent lasts 6 s longer than the rule, so a late reading on a busy
    // machine still leaves 30 s of vented readings.
    ASSERT_TRUE(journalBy(service, kRunLine, 110s)) << service.journal();
    EXPECT_NE(service.journal().find("ended: vented; no baseline yet"), std::string::npos)
        << service.journal();
    // The slow one begins 6 s later; stopped 10 s into it, it ends there.
    service.notify().collect(16s);
    {
        ViewerClient viewer(service.socketPath());
        ASSERT_TRUE(viewer.connected());
        ASSERT_TRUE(viewer.next(ServiceMessage::Type::Hello, 2s)) << service.journal();
        ASSERT_TRUE(viewer.request({ViewerRequest::Op::Stop, {}, "PV000001"}));
        ASSERT_TRUE(viewer.next(ServiceMessage::Type::Done, 5s)) << service.journal();
        ASSERT_TRUE(journalBy(service, "ended: requests stopped", 5s)) << service.journal();
    }
    const std::vector<std::string> lines = runLines(service.journal());
    ASSERT_EQ(lines.size(), 2u) << service.journal();

    const auto messages = subscriber.waitFor(kRunTopic, 2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(mqtt::test::retainedMessage(broker.port(), kRunTopic).payload,
              messages.back().payload);

    // The same day's log read back, cut by the same rule. The log keeps
    // whole seconds: the live times are the same seconds, the times from
    // the crossing within one.
    StationDaysQuery query;
    query.folder = service.logs();
    query.serial = "PV000001";
    query.span = {QDate::currentDate(), QDate::currentDate()};
    query.warningLevel = kWarningLevel;
    const auto days = readStationDays(query);
    ASSERT_TRUE(days);
    const std::vector<pravolix::Run> fromLog = cutRuns(days->history, kWarningLevel);
    ASSERT_EQ(fromLog.size(), 2u);

    for (std::size_t i = 0; i < fromLog.size(); ++i) {
        SCOPED_TRACE(i);
        const RunFigures& expected = fromLog[i].figures;
        const QJsonObject run =
            QJsonDocument::fromJson(QByteArray::fromStdString(messages[i].payload)).object();
        ASSERT_FALSE(run.isEmpty()) << messages[i].payload;
        EXPECT_EQ(run.value("serial").toString(), "PV000001");
        EXPECT_EQ(msOf(run, "start") / 1000 * 1000, expected.start) << messages[i].payload;
        EXPECT_EQ(msOf(run, "end") / 1000 * 1000, expected.end) << messages[i].payload;
        EXPECT_EQ(run.value("lowest").toInt(-1), expected.lowest);
        EXPECT_EQ(run.value("warning_level").toInt(), kWarningLevel);
        const QJsonValue toLevel = run.value("time_to_warning_level_s");
        ASSERT_EQ(toLevel.isNull(), !expected.timeToWarningLevel) << messages[i].payload;
        if (expected.timeToWarningLevel) {
            EXPECT_NEAR(toLevel.toDouble(), *expected.timeToWarningLevel / 1000.0, 1.0);
        }
        ASSERT_TRUE(expected.pumpDownPerMinute);
        EXPECT_NEAR(run.value("pump_down_per_min").toDouble(), *expected.pumpDownPerMinute,
                    0.25 * *expected.pumpDownPerMinute);
        EXPECT_EQ(run.value("warnings").toInt(-1), expected.warnings);
        const QJsonObject verdict = run.value("verdict").toObject();
        EXPECT_EQ(verdict.value("text").toString(), "no baseline");
        EXPECT_EQ(verdict.value("baseline_runs").toInt(-1), 0);
        EXPECT_EQ(run.value("ended").toString(), i == 0 ? "vented" : "requests stopped");

        // The journal line says the same.
        EXPECT_NE(lines[i].find(", lowest " + std::to_string(expected.lowest) + " mm Hg"),
                  std::string::npos)
            << lines[i];
        EXPECT_NE(lines[i].find(expected.timeToWarningLevel ? "WLevel 100 mm Hg after "
                                                            : "WLevel 100 mm Hg not reached"),
                  std::string::npos)
            << lines[i];
        EXPECT_NE(lines[i].find("no baseline yet"), std::string::npos) << lines[i];
    }
    // pravolixctl: a line a run, oldest first, and the topic's objects as JSON lines.
    CtlRun runs(service.socketPath(), {"runs", "--days", "2"});
    ASSERT_TRUE(runs.finish());
    ASSERT_EQ(runs.exitCode(), 0) << runs.errors();
    const std::vector<std::string> listed = runs.outputLines();
    ASSERT_EQ(listed.size(), 2u) << runs.output();
    const QRegularExpression shape(QStringLiteral(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d\d:\d\d PV000001 WLevel (after \d+ s|not reached), lowest \d+ mm Hg, no baseline$)"));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_TRUE(shape.match(QString::fromStdString(listed[i])).hasMatch()) << listed[i];
        EXPECT_NE(listed[i].find(", lowest " + std::to_string(fromLog[i].figures.lowest) + " mm Hg"),
                  std::string::npos)
            << listed[i];
    }
    CtlRun json(service.socketPath(), {"runs", "--json", "PV000001"});
    ASSERT_TRUE(json.finish());
    ASSERT_EQ(json.exitCode(), 0) << json.errors();
    const std::vector<std::string> objects = json.outputLines();
    ASSERT_EQ(objects.size(), 2u) << json.output();
    for (std::size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(objects[i])).object(),
                  QJsonDocument::fromJson(QByteArray::fromStdString(messages[i].payload)).object());
    CtlRun unknown(service.socketPath(), {"runs", "PV000009"});
    ASSERT_TRUE(unknown.finish());
    EXPECT_EQ(unknown.exitCode(), 1);
    EXPECT_NE(unknown.errors().find("no station PV000009"), std::string::npos) << unknown.errors();

    // The slow pump takes longer to the 600-100 mm Hg stretch: S/V about half.
    const double normal = *fromLog[0].figures.pumpDownPerMinute;
    const double slow = *fromLog[1].figures.pumpDownPerMinute;
    EXPECT_LT(slow, 0.7 * normal) << normal << " " << slow;
}

}  // namespace
}  // namespace pravolix::ctl::test
