// Keys typed through the X server (xdotool) into whatever window has the
// focus, as a user types them: the real window over the simulated monitor,
// real modal boxes, openbox as window manager, the Trend module from disk.
// The simulator reads its devices once, so each test needs a process of its
// own, as ctest gives it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "ChildProcess.h"
#include "D2xxLibrary.h"
#include "ListBox.h"
#include "MainForm.h"
#include "MonitorButtonLook.h"
#include "StatusNotices.h"
#include "TempDir.h"

namespace pravolix::test {
namespace {

void keys(const char* combo) {
    ASSERT_EQ(ChildProcess::run("xdotool", {"key", combo}).exitCode, 0) << combo;
}

void type(const QString& text) {
    ASSERT_EQ(
        ChildProcess::run("xdotool", {"type", "--delay", "15", "--", text.toStdString()}).exitCode,
        0);
}

bool soon(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 10000); }

QWidget* focused() { return QApplication::focusWidget(); }

// The window over the simulated library chosen by `config`, its settings in `dir`.
std::unique_ptr<TMainForm> shownWindow(const TempDir& dir, const char* config) {
    setenv("PRAVOLIX_SIM_CONFIG", (std::string(PRAVOLIX_FIXTURES "/") + config).c_str(), 1);
    MainFormEnvironment env;
    env.d2xx = d2xx::loadPlatformLibrary();
    env.iniPath = dir.file("Pravolix.INI");
    env.logDirectory = dir.path();
    env.makeTrendPart = TrendLauncher::fromModule(QStringLiteral(PRAVOLIX_TREND_PART_FILE));
    auto window = std::make_unique<TMainForm>(std::move(env));
    window->show();
    return window;
}

// A modal window runs its own loop inside the key that opened it, so what is
// typed into it comes from a timer: `answer` once per window of type Modal.
template <typename Modal>
void answerEach(QTimer& timer, std::function<void(Modal&)> answer) {
    auto answered = std::make_shared<QWidget*>(nullptr);
    QObject::connect(&timer, &QTimer::timeout, [answered, answer = std::move(answer)] {
        auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget());
        if (!modal || modal == *answered || !modal->isActiveWindow()) return;
        *answered = modal;
        answer(*modal);
    });
    timer.start(50);
}

TEST(KeyboardOnTheDesktop, AWholeRunByKeysAlone) {
    TempDir dir;
    writeFile(dir.file("Pravolix.INI"), "[System]\nInterval=100\n[Config]\nDelay=2\n");
    const auto window = shownWindow(dir, "two-monitors.conf");
    TMainForm& form = *window;
    const MainFormControls& c = form.controls();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(focused(), c.BitBtn1) << "the first thing to do is to connect";

    // Connect: Enter on the button; none chosen yet, so the box, closed by Enter.
    QString boxText;
    QTimer boxes;
    answerEach<QMessageBox>(boxes, [&](QMessageBox& box) {
        boxText = box.text();
        keys("Return");
    });
    keys("Return");
    ASSERT_TRUE(soon([&] { return focused() == c.lb1; })) << "the list waits for the arrows";
    EXPECT_EQ(boxText.toStdString(), "Select Pravolix first");
    EXPECT_EQ(c.pc1->currentIndex(), kConnectPage);
    keys("Down");
    ASSERT_TRUE(soon([&] { return c.lb1->selectedRow() >= 0; }));
    EXPECT_EQ(c.lb1->selectedRow(), 0) << "the first Down chooses the first row";
    const QString serial = c.lb2->item(c.lb1->selectedRow())->text();
    keys("Return");
    ASSERT_TRUE(soon([&] { return form.control().state() == MonitorState::Connected; }));
    EXPECT_EQ(c.pc1->currentIndex(), kReadingPage);
    EXPECT_EQ(c.sb1->currentMessage(),
              QStringLiteral("Pravolix S/N ") + serial + QStringLiteral(" connected"));
    EXPECT_EQ(focused(), c.BitBtn1) << "on Monitor, not on the hidden list";

    // Monitor by its access key, with the focus away from the button.
    keys("Tab");
    keys("Tab");
    ASSERT_TRUE(soon([&] { return focused() == c.btnAbout; }));
    keys("alt+m");
    ASSERT_TRUE(soon([&] { return form.control().state() == MonitorState::Monitoring; }));
    EXPECT_EQ(shownCaption(c.BitBtn1).toStdString(), "Stop Monitor");
    ASSERT_TRUE(soon([&] { return c.lbpHValue->text() != QStringLiteral("---"); }));

    // Collect.
    keys("ctrl+l");
    ASSERT_TRUE(soon([&] { return form.control().logging(); }));
    const QString logPath = QFileInfo(form.control().logFilePath()).absoluteFilePath();
    EXPECT_TRUE(QFileInfo::exists(logPath));
    // Whole in the tooltip; this long temporary folder is cut in the middle.
    EXPECT_EQ(c.sbNotice->toolTip(), QStringLiteral("Writing ") + logPath);
    EXPECT_TRUE(c.sbNotice->text().startsWith(QStringLiteral("Writing /")));
    EXPECT_TRUE(c.sbNotice->text().endsWith(QFileInfo(logPath).fileName()));

    // The Trend, then back to the window by the window manager's Alt+F4.
    keys("ctrl+t");
    ASSERT_TRUE(soon(
        [&] { return form.trend().part() && form.trend().part()->widget()->isActiveWindow(); }));
    keys("alt+F4");
    ASSERT_TRUE(soon([&] { return !form.trend().part()->widget()->isVisible(); }));
    ASSERT_TRUE(soon([&] { return form.isActiveWindow(); }));
    EXPECT_EQ(focused(), c.btnAbout) << "back where it was";
    // Back over Config, which is off while monitoring.
    keys("shift+Tab");
    ASSERT_TRUE(soon([&] { return focused() == c.BitBtn1; }));

    // Stop collecting, stop monitoring.
    keys("ctrl+shift+l");
    ASSERT_TRUE(soon([&] { return !form.control().logging(); }));
    EXPECT_TRUE(c.sbNotice->text().isEmpty());
    const std::string log = readFile(logPath.toStdString());
    EXPECT_EQ(log.rfind("ORVANE PRAVOLIX LOG FILE\r\n", 0), 0u);
    EXPECT_NE(log.find("DATE\tTIME\tmm Hg\r\n"), std::string::npos);
    keys("alt+m");
    ASSERT_TRUE(soon([&] { return form.control().state() == MonitorState::Connected; }));
    EXPECT_EQ(shownCaption(c.BitBtn1).toStdString(), "Monitor");

    // Configure: Tab runs down the page's fields in their order, then the buttons.
    keys("alt+o");
    ASSERT_TRUE(soon([&] { return c.pc1->currentIndex() == kConfigPage; }));
    const QList<QWidget*> order = {c.btnConfig, c.btnAbout, c.edDelay,    c.edWLevel,
                                   c.cb1,       c.edEMName, c.edEMAddress};
    for (QWidget* next : order) {
        keys("Tab");
        ASSERT_TRUE(soon([&] { return focused() == next; })) << next->objectName().toStdString();
    }
    for (int back = 0; back < 3; ++back) keys("shift+Tab");
    ASSERT_TRUE(soon([&] { return focused() == c.edWLevel; }));
    keys("ctrl+a");
    type(QStringLiteral("-1"));
    keys("Tab");
    keys("space");
    keys("Tab");
    type(QStringLiteral("Lab"));
    keys("Tab");
    type(QStringLiteral("lab@example.org"));
    ASSERT_TRUE(soon([&] { return c.edEMAddress->text() == QStringLiteral("lab@example.org"); }));
    keys("Return");
    ASSERT_TRUE(soon([&] { return form.settings().WLevel == 65535; }))
        << c.edWLevel->text().toStdString();
    // The Trend window's place follows, stored when it was closed.
    const std::string ini = readFile(dir.file("Pravolix.INI"));
    EXPECT_EQ(ini.substr(0, ini.find("[Trend]")),
              "[System]\nInterval=100\n[Config]\nDelay=2\nWLevel=65535\nUseEM=1\n"
              "EMName=Lab\nEMAdd=lab@example.org\n");
    EXPECT_EQ(c.sbNotice->toolTip().toStdString(),
              "Warning level 65535 mm Hg is above any reading: no warning will be given");
    EXPECT_EQ(c.sbNotice->accessibleName(), c.sbNotice->toolTip());
    form.close();
}

TEST(KeyboardOnTheDesktop, ASavedLogIsOpenedWithNoMonitorAttached) {
    TempDir dir;
    const std::string log = dir.file("PRAVOLIX_240131_142501.txt");
    writeFile(log, readFile(PRAVOLIX_FIXTURES "/log_default.txt"));
    const auto window = shownWindow(dir, "no-monitor.conf");
    TMainForm& form = *window;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_EQ(form.controls().lb1->count(), 0);
    ASSERT_EQ(form.controls().pc1->currentIndex(), kAboutPage);

    keys("ctrl+t");
    ASSERT_TRUE(soon(
        [&] { return form.trend().part() && form.trend().part()->widget()->isActiveWindow(); }));
    QWidget* trend = form.trend().part()->widget();
    QTimer dialogs;
    answerEach<QFileDialog>(dialogs, [&](QFileDialog&) {
        type(QString::fromStdString(log));
        keys("Return");
    });
    keys("alt+o");
    const auto* source = trend->findChild<QLabel*>(QStringLiteral("lbSource"));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(soon([&] {
        return source->text().contains(QStringLiteral("PRAVOLIX_240131_142501.txt"));
    })) << source->text().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no box";
    form.close();
}

}  // namespace
}  // namespace pravolix::test
