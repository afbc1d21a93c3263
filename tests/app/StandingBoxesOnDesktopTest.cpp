// A failure that repeats at every reading, under real modal boxes on a real
// desktop: one box per failure text, the status bar counting, and a window
// that still closes while the box stands.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "D2xxLibrary.h"
#include "DesktopTestSupport.h"
#include "LogFormat.h"
#include "MainForm.h"
#include "SessionWaits.h"
#include "TempDir.h"
#include "WindowExposed.h"

namespace pravolix::test {
namespace {

// The window over the one simulated monitor, monitoring at Interval 100 with
// the real boxes; `sender` refuses every warning e-mail.
struct DesktopForm {
    explicit DesktopForm(const std::string& config, QDateTime clock = {}) {
        setenv("PRAVOLIX_SIM_CONFIG", PRAVOLIX_FIXTURES "/one-monitor.conf", 1);
        writeFile(dir.file("Pravolix.INI"), "[System]\nInterval=100\n[Config]\nDelay=0\n" + config);
        MainFormEnvironment env;
        env.d2xx = d2xx::loadPlatformLibrary();
        env.iniPath = dir.file("Pravolix.INI");
        env.logDirectory = dir.path();
        if (clock.isValid()) env.now = [clock] { return clock; };
        env.makeWarningSender = [this](const SettingsStore&) {
            auto made = std::make_unique<RefusingSender>();
            sender = made.get();
            return made;
        };
        form = std::make_unique<TMainForm>(std::move(env));
        form->show();
        settleSession(*form);
    }
    QString status() const { return form->controls().sb1->currentMessage(); }

    TempDir dir;
    RefusingSender* sender = nullptr;
    std::unique_ptr<TMainForm> form;
};

// "Failed <n> times, last at hh:mm:ss: <message>" after the connection's text.
int countIn(const QString& status, const QString& message) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^Pravolix S/N PV000001 connected \| Failed (\d+) times, last at \d\d:\d\d:\d\d: (.*)$)"));
    const auto match = pattern.match(status);
    if (!match.hasMatch() || match.captured(2) != message) return 0;
    return match.captured(1).toInt();
}

TEST(StandingBoxOnTheDesktop, ThirtySecondsOfRefusalsLeaveOneBoxAndTheWindowStillCloses) {
    DesktopForm desktop("WLevel=20\nUseEM=1\n");
    TMainForm& form = *desktop.form;
    ASSERT_TRUE(waitUntilExposed(&form));
    ASSERT_EQ(form.control().state(), MonitorState::Connected);
    form.BitBtn1Click();
    form.sb5Click();
    ASSERT_TRUE(settleSession(form));
    const std::string logPath = form.control().logFilePath().toStdString();
    const QString refusal = QStringLiteral("550 5.1.1 Recipient address rejected");

    std::size_t mostBoxes = 0;
    int countBeforeClose = 0, attemptsBeforeClose = 0;
    QElapsedTimer sinceFirstBox, sinceCloseAsked;
    bool gaveUp = false;
    int closeRequests = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const auto boxes = openBoxes();
        mostBoxes = std::max(mostBoxes, boxes.size());
        if (boxes.empty()) return;
        if (!sinceFirstBox.isValid()) sinceFirstBox.start();
        if (sinceCloseAsked.isValid()) {
            // A busy window manager may let a request go, as a user may click twice.
            if (sinceCloseAsked.elapsed() > 3000 * closeRequests && closeRequests < 7) {
                closeThroughWindowManager(form);
                ++closeRequests;
            }
            if (sinceCloseAsked.elapsed() < 21000) return;
            // The close did not come through: end the test rather than hang in the box.
            gaveUp = true;
            desktop.sender->refusing = false;
            for (QMessageBox* box : boxes) box->accept();
            return;
        }
        if (sinceFirstBox.elapsed() < 30000) return;
        countBeforeClose = countIn(desktop.status(), refusal);
        attemptsBeforeClose = desktop.sender->attempts;
        closeThroughWindowManager(form);
        ++closeRequests;
        sinceCloseAsked.start();
    });
    watcher.start(20);
    // The box stands for 30 s inside this wait; on a busy machine it may open late.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return gaveUp || (!form.isVisible() && openBoxes().empty()); }, 180000));
    watcher.stop();
    EXPECT_FALSE(gaveUp) << "the close went through while the box stood";
    std::cout << "close requests sent: " << closeRequests << "\n";

    EXPECT_EQ(mostBoxes, 1u);
    EXPECT_GE(attemptsBeforeClose, 100) << "the retries went on under the box";
    EXPECT_EQ(countBeforeClose, attemptsBeforeClose) << desktop.status().toStdString();
    // The close sequence ran: the session closed (its timers off, the
    // monitor and the log closed) before the window went.
    EXPECT_TRUE(form.control().sessionClosed());
    const std::string log = readFile(logPath);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    EXPECT_NE(readFile(desktop.dir.file("Pravolix.INI")).find("[Window]"), std::string::npos);
}

TEST(StandingBoxOnTheDesktop, AFullDiskWhileCollectingShowsOneBoxAtATime) {
    const QDateTime clock(QDate(2026, 12, 16), QTime(10, 14, 7));
    DesktopForm desktop("WLevel=800\n", clock);
    TMainForm& form = *desktop.form;
    ASSERT_TRUE(waitUntilExposed(&form));
    // Every write to the log fails as on a full disk.
    const std::string logPath = desktop.dir.file(LogFormat::fileName(clock));
    std::filesystem::create_symlink("/dev/full", logPath);
    form.BitBtn1Click();
    form.sb5Click();
    const QString noSpace = QString::fromStdString("Cannot write to " + logPath + ": ") +
                            QString::fromLocal8Bit(std::strerror(ENOSPC));

    std::size_t mostBoxes = 0;
    int boxesSeen = 0, countAtFirstClose = 0;
    QString firstText, secondText;
    QMessageBox* lastBox = nullptr;
    QElapsedTimer sinceBox;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const auto boxes = openBoxes();
        mostBoxes = std::max(mostBoxes, boxes.size());
        if (boxes.empty()) return;
        // A new box may take the place in memory of the one closed before it.
        if (!boxes.front()->property("seen").isValid()) {
            lastBox = boxes.front();
            lastBox->setProperty("seen", true);
            if (++boxesSeen == 1) firstText = lastBox->text();
            sinceBox.start();
        }
        if (boxesSeen >= 2) {
            secondText = lastBox->text();
            form.sb6Click();  // no more records, no more failures
            lastBox->accept();
            return;
        }
        if (boxesSeen == 1 && sinceBox.elapsed() > 3000) {
            countAtFirstClose = countIn(desktop.status(), noSpace);
            lastBox->accept();  // the next failure gets a box of its own again
        }
    });
    watcher.start(20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxesSeen >= 2 && openBoxes().empty(); }, 20000));
    watcher.stop();

    EXPECT_EQ(firstText, noSpace + QLatin1Char('.'));
    EXPECT_EQ(mostBoxes, 1u);
    EXPECT_GE(countAtFirstClose, 10) << "a failed record at every reading is counted";
    EXPECT_EQ(secondText, firstText) << "once closed, the same failure boxes again";
    EXPECT_TRUE(closeAndWait(form));
    EXPECT_TRUE(openBoxes().empty());
}

}  // namespace
}  // namespace pravolix::test
