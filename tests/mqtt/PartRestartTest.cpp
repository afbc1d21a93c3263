#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <iostream>

#include "LoadedMqttPart.h"
#include "MosquittoBroker.h"
#include "TempDir.h"
#include "TestSubscriber.h"

namespace pravolix::test {
namespace {

using mqtt::test::MosquittoBroker;
using mqtt::test::TestSubscriber;

// Saving the plant network settings starts the part again, on the thread
// that takes the readings. With the link up, the old link hangs up on its
// own thread: each start returns at once, the loop it runs on keeps its
// pace, and the new link publishes.
TEST(PartRestart, SavingWhileTheLinkIsUpNeverHoldsTheThread) {
    MosquittoBroker broker;
    TestSubscriber subscriber(broker.port());
    TempDir dir;
    writeFile(dir.file("Pravolix.INI"), "[MQTT]\r\nUseMQ=1\r\nMQHost=127.0.0.1\r\nMQPort=" +
                                            std::to_string(broker.port()) + "\r\nMQTls=off\r\n");
    SettingsStore store{dir.file("Pravolix.INI")};
    mail::PasswordStore passwords{QStringLiteral("Pravolix-test"), QStringLiteral("MQPassword"),
                                  100};
    LoadedMqttPart part{passwords};
    std::string status;
    MqttPart::Reports reports;
    reports.status = [&](const QString& text) { status = text.toStdString(); };
    part.start(store, "PV000001", 100, reports);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status == "broker connected"; }, 10000)) << status;

    // The loop's own pace while it restarts: a 10 ms timer on it.
    QElapsedTimer sinceTick;
    qint64 longestTick = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout,
                     [&] { longestTick = std::max(longestTick, sinceTick.restart()); });
    sinceTick.start();
    ticks.start();

    qint64 longestStart = 0;
    const TakenReading reading{742, "742", QDateTime::currentDateTime(), ReadingState::VacuumOk};
    for (int save = 0; save < 20; ++save) {
        part.publishReading(reading);
        QElapsedTimer starting;
        starting.start();
        part.start(store, "PV000001", 100, reports);
        longestStart = std::max(longestStart, starting.elapsed());
        QTest::qWait(50);
        part.publishReading(reading);
    }
    ticks.stop();
    std::cout << "[ figures  ] longest restart " << longestStart << " ms, longest tick "
              << longestTick << " ms\n";
    EXPECT_LT(longestStart, 100) << "a restart waited for the old link";
    EXPECT_LT(longestTick, 100);
    // The last link is up and publishes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return status == "broker connected"; }, 10000)) << status;
    const std::string topic = "pravolix/PV000001/reading";
    const std::size_t before = subscriber.on(topic).size();
    part.publishReading(reading);
    EXPECT_GE(subscriber.waitFor(topic, before + 1).size(), before + 1);
}

}  // namespace
}  // namespace pravolix::test
