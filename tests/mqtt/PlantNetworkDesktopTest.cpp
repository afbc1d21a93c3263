/*
 * Drives the plant network dialog in the real window, with a live broker on the other side.
 * showForm() brings up a window on the settings in a folder, withDialog() opens the dialog and
 * works on it, and waitOn() collects what a subscriber hears. One test saves settings and follows
 * them through a close and a second window on the same folder; the other checks the answers of the
 * connection test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <stdexcept>

#include "D2xxLibrary.h"
#include "MainForm.h"
#include "MosquittoBroker.h"
#include "RecordingBoxes.h"
#include "SessionWaits.h"
#include "TempDir.h"
#include "TestSubscriber.h"

namespace pravolix::test {
namespace {

using mqtt::test::MosquittoBroker;
using mqtt::test::TestSubscriber;

// The real window over the simulated monitor, with the plant network part
// loaded from its module as the program does.
std::unique_ptr<TMainForm> showForm(const TempDir& dir) {
    // Set before the library is loaded, so the variable is in place from its first use.
    setenv("PRAVOLIX_SIM_CONFIG", PRAVOLIX_FIXTURES "/one-monitor.conf", 1);
    MainFormEnvironment env;
    env.d2xx = d2xx::loadPlatformLibrary();
    env.iniPath = dir.file("Pravolix.INI");
    env.logDirectory = dir.path();
    env.boxes = std::make_shared<RecordingBoxes>();
    env.makeMqttPart = PlantNetworkLink::fromModule(QStringLiteral(PRAVOLIX_MQTT_PART_FILE));
    auto form = std::make_unique<TMainForm>(std::move(env));
    form->show();
    // Connected once the start's listing and connect have come back.
    EXPECT_TRUE(settleSession(*form));
    return form;
}

// Opens "Plant network…" from the configuration page and runs `use` on the
// dialog while it is up (it must close it).
void withDialog(TMainForm& form, const std::function<void(QDialog&)>& use) {
    // The click further down does not return while the dialog is up, as a modal dialog runs its
    // own event loop. The work on the dialog is therefore done from a timer that fires inside that
    // loop.
    form.btnConfigClick();
    bool used = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // `use` may itself wait with the event loop running, and the timer goes on firing then;
        // the flag keeps it from being entered a second time.
        if (!dialog || used) return;
        used = true;
        use(*dialog);
    });
    // Has to run before the click, which blocks until the dialog is closed.
    poll.start(50);
    QTest::mouseClick(form.controls().btnPlantNetwork, Qt::LeftButton);
    // Fails if the click brought up no dialog.
    EXPECT_TRUE(used);
}

// Waits with the window's event loop running, as the part reports through it.
std::vector<mqtt::test::Received> waitOn(TestSubscriber& subscriber, const std::string& topic,
                                         std::size_t count) {
    (void)QTest::qWaitFor([&] { return subscriber.on(topic).size() >= count; }, 10000);
    // After a timeout this returns what has arrived so far, so callers check the count themselves.
    return subscriber.on(topic);
}

// Finds a control by its object name. A missing one throws with that name, which ends the test
// there instead of passing a null pointer on.
template <typename T>
T* child(QDialog& dialog, const char* name) {
    T* found = dialog.findChild<T*>(QLatin1String(name));
    if (!found) throw std::runtime_error(std::string("no control ") + name);
    return found;
}

// Follows one status topic through three stages: online after saving, offline after closing,
// online from the second window. The subscriber keeps what it has heard, so the expected counts
// add up to 1, 2 and 3.
TEST(PlantNetworkOnDesktop, DialogSettingsAreSavedAndUsedAfterARestart) {
    MosquittoBroker broker;
    TestSubscriber subscriber(broker.port());
    TempDir dir;
    writeFile(dir.file("Pravolix.INI"), "[System]\r\nInterval=200\r\n");
    {
        // The block destroys the first window before the second is built on the same INI file.
        auto form = showForm(dir);
        // Publishing off: nothing of it is loaded.
        EXPECT_EQ(form->plantNetwork().part(), nullptr);
        withDialog(*form, [&](QDialog& dialog) {
            // Typed, as a user would, from the keyboard.
            auto* useMQ = child<QCheckBox>(dialog, "cbUseMQ");
            // The key goes to the check box as to a user's focused control; Space toggles it.
            useMQ->setFocus();
            QTest::keyClick(useMQ, Qt::Key_Space);
            EXPECT_TRUE(child<QCheckBox>(dialog, "cbUseMQ")->isChecked());
            QTest::keyClicks(child<QLineEdit>(dialog, "edMQHost"), "127.0.0.1");
            // The fourth entry is the one without TLS, which suits this broker and goes with 1883,
            // the usual port for plain MQTT.
            child<QComboBox>(dialog, "cbMQTls")->setCurrentIndex(3);
            // Checked before the port is replaced by the broker's own.
            EXPECT_EQ(child<QSpinBox>(dialog, "edMQPort")->value(), 1883);
            child<QSpinBox>(dialog, "edMQPort")->setValue(broker.port());
            QTest::keyClicks(child<QLineEdit>(dialog, "edMQStation"), "Oven 7");
            child<QLineEdit>(dialog, "edMQPrefix")->setText("plant");
            // Saves and closes, which also lets the click in withDialog() return.
            child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        // In force at once, for the connected monitor.
        const auto status = waitOn(subscriber, "plant/Oven 7/status", 1);
        // On failure the message shows the INI file, the session's state and the broker label, to
        // tell settings not saved from a link not up.
        ASSERT_EQ(status.size(), 1u)
            << readFile(dir.file("Pravolix.INI")) << static_cast<int>(form->control().state())
            << (form->plantNetwork().brokerLabel()
                    ? form->plantNetwork().brokerLabel()->text().toStdString()
                    : "no label");
        EXPECT_EQ(status[0].payload, "online");
        form->close();
    }
    const auto closed = waitOn(subscriber, "plant/Oven 7/status", 2);
    ASSERT_GE(closed.size(), 2u);
    EXPECT_EQ(closed.back().payload, "offline");

    // Nothing is entered this time: host, port, prefix and station can come only from the INI
    // file.
    auto form = showForm(dir);
    form->BitBtn1Click();  // Monitor
    const auto readings = waitOn(subscriber, "plant/Oven 7/reading", 3);
    ASSERT_GE(readings.size(), 3u);
    EXPECT_NE(readings[0].payload.find("\"serial\":\"PV000001\""), std::string::npos);
    EXPECT_NE(readings[0].payload.find("\"state\":\"initial-delay\""), std::string::npos);
    const auto reopened = waitOn(subscriber, "plant/Oven 7/status", 3);
    ASSERT_GE(reopened.size(), 3u);
    EXPECT_EQ(reopened.back().payload, "online");
    const QLabel* broker_label = form->plantNetwork().brokerLabel();
    ASSERT_NE(broker_label, nullptr);
    EXPECT_EQ(broker_label->text(), "broker connected");
}

// Three ways a connection can go: accepted, refused at once, and taken but left without an answer.
// The last one has to be ended by the dialog's own time limit.
TEST(PlantNetworkOnDesktop, TestConnectionAnswersWithinFiveSeconds) {
    MosquittoBroker up;
    const std::uint16_t down = mqtt::test::freePort();
    QTcpServer silent;  // takes the connection, never answers
    // Listening is enough for the TCP connection to succeed; nothing is ever written to it.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const struct {
        std::uint16_t port;
        const char* answer;
    } cases[] = {
        {up.port(), "Connected to the broker"},
        {down, "No connection: Connection refused"},
        {silent.serverPort(), "No connection: the broker did not answer within 5 s"},
    };
    TempDir dir;
    auto form = showForm(dir);
    for (const auto& c : cases) {
        withDialog(*form, [&](QDialog& dialog) {
            child<QLineEdit>(dialog, "edMQHost")->setText("127.0.0.1");
            child<QComboBox>(dialog, "cbMQTls")->setCurrentIndex(3);
            child<QSpinBox>(dialog, "edMQPort")->setValue(c.port);
            auto* answer = child<QLabel>(dialog, "lbTestAnswer");
            QElapsedTimer clock;
            clock.start();
            QTest::mouseClick(child<QPushButton>(dialog, "btnTestConnection"), Qt::LeftButton);
            // Waits a second longer than allowed, so an answer that is slightly late is reported
            // by the time check below with its actual duration.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    // Both final answers are recognised by how they begin, so any other text in
                    // the label meanwhile does not end the wait.
                    return answer->text().startsWith("Connected") ||
                           answer->text().startsWith("No connection");
                },
                6000));
            EXPECT_LE(clock.elapsed(), 5000) << c.answer;
            EXPECT_EQ(answer->text().toStdString(), c.answer);
            // Closes the dialog without OK; without this the click in withDialog() would not
            // return.
            dialog.reject();
        });
    }
}

}  // namespace
}  // namespace pravolix::test
