// Real modal boxes on a real desktop, closed by a timer, while the monitor
// keeps answering: the window must go on reading behind them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <set>

#include "D2xxLibrary.h"
#include "DesktopTestSupport.h"
#include "FakeD2xx.h"
#include "ListBox.h"
#include "MainForm.h"
#include "SessionWaits.h"
#include "TempDir.h"
#include "WindowExposed.h"

namespace pravolix::test {
namespace {

// Closes each box once it is up, after `look` has seen it.
void closeEachBox(QTimer& closer, std::function<void(const QMessageBox&)> look) {
    // Works while a modal box blocks its caller, because the box's own event loop still fires the
    // timer. At most one box is closed per 20 ms tick. Whatever look captures by reference has to
    // be declared before closer, so that the timer is destroyed first.
    QObject::connect(&closer, &QTimer::timeout, [look = std::move(look)] {
        const auto boxes = openBoxes();
        if (boxes.empty()) return;
        look(*boxes.front());
        boxes.front()->accept();
    });
    closer.start(20);
}

// The window over the fake library, with the real boxes, shown.
std::unique_ptr<TMainForm> shownWindow(FakeD2xx& fake, const std::string& iniPath) {
    MainFormEnvironment env;
    env.d2xx = fake.functions();
    env.iniPath = iniPath;
    auto window = std::make_unique<TMainForm>(std::move(env));
    window->show();
    settleSession(*window);
    return window;
}

// Counts line ends, so a last line without its LF is left out.
std::size_t lineCount(const std::string& path) {
    const std::string text = readFile(path);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A watcher timer observes the window for 1.5 s while the box about the refused warning stands,
// then lets the sender accept and closes the box. Growth between the first sight of the box and
// that moment shows that reading, logging and judging went on.
TEST(ErrorBoxOnTheDesktop, ReadingsAreShownLoggedAndJudgedWhileTheBoxIsUp) {
    // Has to be set before the library is loaded, as the simulator reads its configuration once
    // per process.
    setenv("PRAVOLIX_SIM_CONFIG", PRAVOLIX_FIXTURES "/one-monitor.conf", 1);
    TempDir dir;
    writeFile(dir.file("Pravolix.INI"),
              "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=20\nUseEM=1\n");
    RefusingSender* sender = nullptr;
    MainFormEnvironment env;
    env.d2xx = d2xx::loadPlatformLibrary();
    env.iniPath = dir.file("Pravolix.INI");
    env.logDirectory = dir.path();
    // Ownership of the sender goes to the caller; the plain pointer kept here lets the test watch
    // and switch it while the form lives, and is null until this has run.
    env.makeWarningSender = [&](const SettingsStore&) {
        auto made = std::make_unique<RefusingSender>();
        sender = made.get();
        return made;
    };
    TMainForm form(std::move(env));
    form.show();
    ASSERT_TRUE(waitUntilExposed(&form));
    ASSERT_TRUE(settleSession(form));
    ASSERT_EQ(form.control().state(), MonitorState::Connected);
    int requestsStopped = 0;
    QObject::connect(&form.control(), &SessionControl::requestsStopped, [&] { ++requestsStopped; });
    form.BitBtn1Click();
    form.sb5Click();
    ASSERT_TRUE(settleSession(form));
    const std::string logPath = form.control().logFilePath().toStdString();

    // While the first box is up: what the reading label showed, how many
    // boxes stood at once, and how the log grew.
    std::set<QString> shownUnderTheBox;
    std::size_t mostBoxes = 0, logLinesAtFirstBox = 0, logLinesLater = 0;
    int attemptsAtFirstBox = 0;
    QString boxText, boxTitle;
    QElapsedTimer sinceFirstBox;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const auto boxes = openBoxes();
        if (boxes.empty()) return;
        // The elapsed timer is invalid until its first start, so this block runs once and records
        // the state at the first box.
        if (!sinceFirstBox.isValid()) {
            sinceFirstBox.start();
            boxText = boxes.front()->text();
            boxTitle = boxes.front()->windowTitle();
            logLinesAtFirstBox = lineCount(logPath);
            attemptsAtFirstBox = sender->attempts;
        }
        mostBoxes = std::max(mostBoxes, boxes.size());
        shownUnderTheBox.insert(form.controls().lbpHValue->text());
        if (sinceFirstBox.elapsed() < 1500) return;
        // After 1.5 s the first tick only switches the sender and notes the log length; the next
        // one closes the boxes. From the switch on, a new warning is accepted instead of failing.
        if (sender->refusing) {
            sender->refusing = false;  // the next warning goes through
            logLinesLater = lineCount(logPath);
            return;
        }
        for (QMessageBox* box : boxes) box->accept();
    });
    watcher.start(20);
    // Both conditions are needed: accepted shows that a later reading got its warning through, and
    // the empty list shows that the boxes are gone.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return sender->accepted > 0 && openBoxes().empty(); }, 20000));
    watcher.stop();

    EXPECT_EQ(boxTitle.toStdString(), "Orvane Pravolix");
    EXPECT_EQ(boxText.toStdString(), "550 5.1.1 Recipient address rejected.");
    // At Interval=100 about 15 readings fit into the 1.5 s, so asking for 5 leaves room for a slow
    // machine.
    EXPECT_GE(shownUnderTheBox.size(), 5u) << "new readings were shown under the box";
    EXPECT_GE(logLinesLater, logLinesAtFirstBox + 5) << "and logged";
    EXPECT_GE(sender->attempts, attemptsAtFirstBox + 5) << "and judged, each one a new attempt";
    EXPECT_EQ(mostBoxes, 1u) << "the same failure adds no box while its box stands";
    ASSERT_TRUE(settleSession(form));
    EXPECT_EQ(form.control().state(), MonitorState::Monitoring);
    EXPECT_EQ(requestsStopped, 0) << "the requests go on";
    EXPECT_TRUE(closeAndWait(form));
}

TEST(ErrorBoxOnTheDesktop, SelectFirstIsShownInsideTheClickThatGoesOnAfterIt) {
    FakeD2xx fake;
    fake.devices = {{"PRAVOLIX VM-1", "A1"}, {"PRAVOLIX VM-2", "B2"}};
    TempDir dir;
    const auto window = shownWindow(fake, dir.file("Pravolix.INI"));
    TMainForm& form = *window;
    ASSERT_TRUE(waitUntilExposed(&form));
    bool clickReturned = false;
    QString shown;
    int rowsWhileShown = -1;
    QTimer closer;
    closeEachBox(closer, [&](const QMessageBox& box) {
        shown = box.text();
        EXPECT_FALSE(clickReturned);
        // Attached while the box is up: two rows now and three after the click show that the lists
        // are refilled once the box has closed, not before.
        fake.devices.push_back({"PRAVOLIX VM-3", "C3"});
        rowsWhileShown = form.controls().lb1->count();
    });
    form.BitBtn1Click();
    clickReturned = true;
    ASSERT_TRUE(settleSession(form));
    EXPECT_EQ(shown.toStdString(), "Select Pravolix first");
    EXPECT_EQ(rowsWhileShown, 2);
    EXPECT_EQ(form.controls().lb1->count(), 3) << "the lists were filled again after the box";
    EXPECT_EQ(form.controls().pc1->currentIndex(), 1);
    form.close();
}

TEST(ErrorBoxOnTheDesktop, AFailedCloseIsShownBeforeTheWindowGoes) {
    FakeD2xx fake;
    TempDir dir;
    writeFile(dir.file("Pravolix.INI"), "x");
    // A settings "folder" that is a file: the write fails even for root.
    const auto window = shownWindow(fake, dir.file("Pravolix.INI/inside.INI"));
    TMainForm& form = *window;
    ASSERT_TRUE(waitUntilExposed(&form));
    QString shown;
    bool windowStillShown = false;
    QTimer closer;
    closeEachBox(closer, [&](const QMessageBox& box) {
        shown = box.text();
        windowStillShown = form.isVisible();
    });
    // The settings cannot be saved, and the box reporting it must appear while the window is still
    // visible. The window may still be shown when close() returns, so the test waits for it to go.
    form.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 10000));
    EXPECT_EQ(shown.toStdString(),
              "Unable to write to " + dir.file("Pravolix.INI/inside.INI") + ".");
    EXPECT_TRUE(windowStillShown);
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace pravolix::test
