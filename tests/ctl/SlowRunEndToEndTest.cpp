#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "MosquittoBroker.h"
#include "PythonSmtpServer.h"
#include "ServiceProcess.h"
#include "TempDir.h"
#include "TestSubscriber.h"

namespace pravolix::ctl::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using pravolix::service::test::countOf;
using pravolix::service::test::ServiceProcess;

constexpr const char* kSlowTopic = "plant/PV000001/slow";
constexpr const char* kRunTopic = "plant/PV000001/run";
constexpr const char* kSlowLine = "<4>PV000001: pump-down slow, ";
constexpr const char* kRunLine = "<6>PV000001: run from ";
constexpr const char* kSlowSubject = "Subject: PV000001: pump-down slow";
constexpr const char* kWarningSubject = "Subject: Message from Pravolix S/N: PV000001";

// The journal holds `count` of `text` within `wait`, the notify socket
// emptied meanwhile as systemd empties it.
bool journalCountBy(ServiceProcess& service, const std::string& text, std::size_t count,
                    std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    while (countOf(service.journal(), text) < count && Clock::now() < until)
        service.notify().collect(200ms);
    return countOf(service.journal(), text) >= count;
}

// A real pravolixd over a simulated monitor that plays five usual
// pump-downs and then a slow pump (twice the time constant), publishing to
// a real mosquitto and mailing through a real SMTP server. The slow run is
// told once while it runs: one journal warning, one message on the slow
// topic, one e-mail of its own; it comes before the initial delay ends, and
// the vacuum warning e-mail is still sent once the delay has passed. About
// 5 min: each run ends with the 30 s vent rule.
TEST(SlowRunEndToEndTest, ASlowPumpDownIsOneJournalLineOneBrokerMessageAndOneEMail) {
    pravolix::test::TempDir folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    QDir().mkpath(QString::fromStdString(folder.file("credentials")));
    pravolix::test::writeFile(folder.file("credentials/mail-password"), "secret");
    mqtt::test::MosquittoBroker broker;
    mqtt::test::TestSubscriber subscriber(broker.port());
    mail::test::PythonSmtpServer smtp("pravolix", "secret");
    // Interval 250 ms: the readings until the slow run's pump-down are
    // about 36 s + 5 x 48 s, 1100 readings; the delay of 1200 readings ends
    // in its vent, after it has been told slow.
    ServiceProcess::Options options = pravolix::service::test::run(
        "[device]\ndescription = PRAVOLIX VM\nserial = PV000001\nscenario = runs\n"
        "runs = normal normal normal normal normal slow\npump_seconds = 2\nrun_seconds = 12\n"
        "vent_seconds = 36\n",
        "[System]\nInterval=250\n[Config]\nDelay=1200\nWLevel=100\nUseEM=1\nEMName=Shift\n"
        "EMAdd=shift@example.com\n[Mail]\nEMHost=127.0.0.1\nEMUser=pravolix\n"
        "EMFrom=pravolixd@example.com\nEMTls=off\nEMPort=" +
            std::to_string(smtp.port()) +
            "\n[MQTT]\nUseMQ=1\nMQHost=127.0.0.1\nMQTls=off\nMQPrefix=plant\nMQPort=" +
            std::to_string(broker.port()) +
            "\n[Runs]\nSlowFactor=1.2\nSlowDeviations=3\nBaselineRuns=5\n");
    options.credentialsFolder = folder.file("credentials");
    ServiceProcess service(options);
    ASSERT_TRUE(service.notify().waitFor("READY=1", 10s)) << service.journal();
    const auto started = Clock::now();

    // Five usual runs ended: the baseline stands, nothing was slow.
    ASSERT_TRUE(journalCountBy(service, kRunLine, 5, 330s)) << service.journal();
    EXPECT_EQ(countOf(service.journal(), kSlowLine), 0u) << service.journal();
    // The slow pump-down: told while it runs, a few seconds after its start.
    ASSERT_TRUE(journalCountBy(service, kSlowLine, 1, 60s)) << service.journal();
    const auto told = Clock::now();
    std::cout << "[ figures  ] slow pump-down told "
              << std::chrono::duration_cast<std::chrono::seconds>(told - started).count()
              << " s after the start\n";
    // Its end, judged slow, then the delay's end and the vacuum warning e-mail.
    ASSERT_TRUE(journalCountBy(service, kRunLine, 6, 60s)) << service.journal();
    const auto mailEnd = Clock::now() + 60s;
    while (countOf(smtp.log(), kWarningSubject) == 0 && Clock::now() < mailEnd)
        std::this_thread::sleep_for(100ms);
    service.notify().collect(2s);

    const std::string journal = service.journal();
    EXPECT_EQ(countOf(journal, kSlowLine), 1u) << journal;
    EXPECT_NE(journal.find("; the baseline reaches 100 mm Hg in "), std::string::npos) << journal;
    // At its end: slow (its short pump-down leaves the tail high too).
    EXPECT_NE(journal.find("ended: vented; slow"), std::string::npos) << journal;
    EXPECT_NE(journal.find("against the baseline of 5 runs"), std::string::npos) << journal;

    const std::string mails = smtp.log();
    EXPECT_EQ(countOf(mails, kSlowSubject), 1u) << mails;
    EXPECT_EQ(countOf(mails, kWarningSubject), 1u) << mails;
    EXPECT_EQ(countOf(mails, "RCPT TO shift@example.com"), 2u) << mails;
    // The slow one first, before the delay ended; the warning after it.
    EXPECT_LT(mails.find(kSlowSubject), mails.find(kWarningSubject)) << mails;
    EXPECT_NE(mails.find("PV000001: pump-down slow, "), std::string::npos) << mails;

    const auto slow = subscriber.on(kSlowTopic);
    ASSERT_EQ(slow.size(), 1u);
    const QJsonObject message =
        QJsonDocument::fromJson(QByteArray::fromStdString(slow[0].payload)).object();
    EXPECT_EQ(message.value("serial").toString(), "PV000001");
    EXPECT_EQ(message.value("warning_level").toInt(), 100);
    EXPECT_GT(message.value("pressure").toInt(), 100) << slow[0].payload;
    const double since = message.value("since_crossing_s").toDouble();
    const double usual = message.value("baseline_time_to_warning_level_s").toDouble();
    EXPECT_GT(usual, 3.0) << slow[0].payload;
    EXPECT_GT(since, 1.2 * usual) << slow[0].payload;
    for (const char* key : {"start", "crossing", "at"})
        EXPECT_TRUE(
            QDateTime::fromString(message.value(key).toString(), Qt::ISODateWithMs).isValid())
            << key << " " << slow[0].payload;
    // An event of its moment: not kept for a later subscriber.
    EXPECT_TRUE(mqtt::test::retainedMessage(broker.port(), kSlowTopic).payload.empty());

    // The run topic's last run: slow against the baseline of five.
    const auto runs = subscriber.waitFor(kRunTopic, 6);
    ASSERT_EQ(runs.size(), 6u);
    const QJsonObject verdict = QJsonDocument::fromJson(QByteArray::fromStdString(runs[5].payload))
                                    .object()
                                    .value("verdict")
                                    .toObject();
    EXPECT_EQ(verdict.value("slow").toBool(false), true) << runs[5].payload;
    EXPECT_EQ(verdict.value("baseline_runs").toInt(), 5) << runs[5].payload;
}

}  // namespace
}  // namespace pravolix::ctl::test
