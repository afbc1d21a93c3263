#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QProcess>

#include "MosquittoBroker.h"
#include "TempDir.h"
#include "TestSubscriber.h"

namespace pravolix::mqtt::test {
namespace {

using pravolix::test::TempDir;
using pravolix::test::writeFile;

// The program itself, as a child over the simulated monitor: a copy in a
// folder of its own, so that its settings file is the test's.
class ProgramChild {
public:
    explicit ProgramChild(const std::string& settings) {
        const QString program = QString::fromStdString(dir.file("Pravolix"));
        QFile::copy(QStringLiteral(PRAVOLIX_PROGRAM_FILE), program);
        writeFile(dir.file("Pravolix.INI"), settings);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_LIBRARY_PATH", PRAVOLIX_SIM_DIR);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        environment.remove("PRAVOLIX_SIM_CONFIG");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(dir.path()));
        process.start(program, {});
        EXPECT_TRUE(process.waitForStarted(10000));
    }
    ~ProgramChild() {
        process.kill();
        process.waitForFinished(5000);
    }

    TempDir dir;
    QProcess process;
};

TEST(ProgramOnBroker, AKilledProgramIsAnnouncedOfflineThroughItsWill) {
    MosquittoBroker broker;
    TestSubscriber subscriber(broker.port());
    ProgramChild program("[MQTT]\r\nUseMQ=1\r\nMQHost=127.0.0.1\r\nMQPort=" +
                         std::to_string(broker.port()) + "\r\nMQTls=off\r\n");
    const std::string status = "pravolix/PV000001/status";
    auto heard = subscriber.waitFor(status, 1, std::chrono::seconds(20));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].payload, "online");
    EXPECT_EQ(subscriber.waitFor("pravolix/PV000001/state", 1).at(0).payload, "stopped");
    ::kill(static_cast<pid_t>(program.process.processId()), SIGKILL);
    heard = subscriber.waitFor(status, 2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].payload, "offline");
    // Kept for whoever looks later.
    TestSubscriber late(broker.port());
    const auto kept = late.waitFor(status, 1);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].payload, "offline");
    EXPECT_TRUE(kept[0].retained);
}

}  // namespace
}  // namespace pravolix::mqtt::test
