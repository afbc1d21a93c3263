#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "LoadedMqttPart.h"
#include "MosquittoBroker.h"
#include "TempDir.h"

namespace pravolix::test {
namespace {

using mqtt::test::MosquittoBroker;
using mqtt::test::TestAuthority;

// The plant network part over a broker that keeps refusing it: one notice
// for the whole outage however often it is tried again, and the status bar
// keeps the count of waiting readings.
class RefusedPart : public ::testing::Test {
protected:
    void start(std::uint16_t port, const char* tls) {
        writeFile(dir.file("Pravolix.INI"),
                  "[MQTT]\r\nUseMQ=1\r\nMQHost=127.0.0.1\r\nMQPort=" + std::to_string(port) +
                      "\r\nMQTls=" + tls + "\r\nMQUser=station\r\n");
        MqttPart::Reports reports;
        reports.status = [this](const QString& text) { status = text.toStdString(); };
        reports.notice = [this](const QString& text) { notices.push_back(text.toStdString()); };
        part.start(store, "PV000001", 1000, reports);
        TakenReading reading{742, "742", QDateTime::currentDateTime(), ReadingState::VacuumOk};
        part.publishReading(reading);
        part.publishReading(reading);
        // Tried at once, after 1 s and after 3 s.
        QTest::qWait(3600);
    }

    TempDir dir;
    SettingsStore store{dir.file("Pravolix.INI")};
    mail::PasswordStore passwords{QStringLiteral("Pravolix-test"), QStringLiteral("MQPassword"),
                                  100};
    LoadedMqttPart part{passwords};
    std::string status;
    std::vector<std::string> notices;
};

TEST_F(RefusedPart, AWrongPasswordGivesOneNoticeForTheOutage) {
    MosquittoBroker broker({nullptr, "station", "right"});
    passwords.save("wrong");
    start(broker.port(), "off");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("not authorised"), std::string::npos) << notices[0];
    EXPECT_EQ(status, "broker unreachable, 2 readings waiting");
}

TEST_F(RefusedPart, AnUntrustedCertificateGivesOneNoticeForTheOutage) {
    TestAuthority authority;
    MosquittoBroker broker({&authority, {}, {}});
    start(broker.port(), "auto");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("certificate is not trusted"), std::string::npos) << notices[0];
    EXPECT_EQ(status, "broker unreachable, 2 readings waiting");
}

}  // namespace
}  // namespace pravolix::test
