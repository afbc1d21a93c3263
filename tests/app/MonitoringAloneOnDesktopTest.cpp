// The requests, readings and log records go on, on the monitoring thread,
// whatever holds the window's thread: the real window on a desktop over the
// simulated monitor at Interval 200.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "D2xxLibrary.h"
#include "MainForm.h"
#include "RequestGaps.h"
#include "SessionWaits.h"
#include "TempDir.h"
#include "WindowExposed.h"

namespace pravolix::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kHeldFor = 5s;

// Monitoring the one simulated monitor at Interval 200 and collecting, every
// request to the monitor recorded on the device side.
class MonitoringAlone : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("PRAVOLIX_SIM_CONFIG", PRAVOLIX_FIXTURES "/one-monitor.conf", 1);
        writeFile(dir.file("Pravolix.INI"),
                  "[System]\nInterval=200\n[Config]\nDelay=0\nWLevel=800\n");
        MainFormEnvironment env;
        env.d2xx = RequestGaps::recording(d2xx::loadPlatformLibrary());
        env.iniPath = dir.file("Pravolix.INI");
        env.logDirectory = dir.path();
        form = std::make_unique<TMainForm>(std::move(env));
        form->show();
        ASSERT_TRUE(waitUntilExposed(form.get()));
        ASSERT_TRUE(settleSession(*form));
        ASSERT_EQ(form->control().state(), MonitorState::Connected);
        form->BitBtn1Click();
        form->sb5Click();
        ASSERT_TRUE(settleSession(*form));
        ASSERT_TRUE(form->control().logging());
        QTest::qWait(600);
    }

    // Runs `holdTheWindow`, which keeps the window's thread from its own loop
    // for kHeldFor, then checks the requests and the log of that time.
    void expectMonitoringWentOnThrough(const char* what,
                                       const std::function<void()>& holdTheWindow) {
        RequestGaps::clear();
        const QDateTime wallFrom = QDateTime::currentDateTime();
        const auto from = RequestGaps::Clock::now();
        holdTheWindow();
        const auto until = RequestGaps::Clock::now();
        const QDateTime wallUntil = QDateTime::currentDateTime();
        const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(until - from);
        const auto gap = RequestGaps::largestGap(from, until);
        std::cout << "[ figures  ] " << what << " for " << held.count()
                  << " ms: " << RequestGaps::count() << " requests, largest gap " << gap.count()
                  << " ms\n";
        ASSERT_GE(held, kHeldFor - 100ms) << "the window was held";
        EXPECT_LE(gap, 1000ms) << what;
        EXPECT_GE(RequestGaps::count(), static_cast<std::size_t>(held / 400ms));

        form->sb6Click();
        ASSERT_TRUE(settleSession(*form));
        ASSERT_FALSE(form->control().logging());
        // Each reading is logged with the time it was taken, not when the
        // window got its turn again: every whole second held has records.
        std::istringstream log(readFile(form->control().logFilePath().toStdString()));
        std::set<qint64> seconds;
        for (std::string line; std::getline(log, line);) {
            const auto dateEnd = line.find('\t');
            const auto timeEnd = line.find('\t', dateEnd + 1);
            if (dateEnd == std::string::npos || timeEnd == std::string::npos) continue;
            const QDateTime taken =
                QDateTime::fromString(QString::fromStdString(line.substr(0, timeEnd)),
                                      QStringLiteral("dd.MM.yyyy\thh:mm:ss"));
            if (taken.isValid()) seconds.insert(taken.toSecsSinceEpoch());
        }
        for (qint64 second = wallFrom.toSecsSinceEpoch() + 1; second < wallUntil.toSecsSinceEpoch();
             ++second)
            EXPECT_TRUE(seconds.count(second)) << what << ": no record at "
                                               << QDateTime::fromSecsSinceEpoch(second)
                                                      .toString(QStringLiteral("hh:mm:ss"))
                                                      .toStdString();
        EXPECT_TRUE(closeAndWait(*form));
    }

    TempDir dir;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MonitoringAlone, RequestsGoOnWhileTheWindowsThreadIsBusy) {
    expectMonitoringWentOnThrough("window's thread blocked", [] {
        bool done = false;
        QMetaObject::invokeMethod(
            qApp,
            [&done] {
                std::this_thread::sleep_for(kHeldFor);
                done = true;
            },
            Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    });
}

TEST_F(MonitoringAlone, RequestsGoOnWhileAModalBoxStands) {
    expectMonitoringWentOnThrough("modal box standing", [this] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Pravolix"),
                        QStringLiteral("A box that stands"), QMessageBox::Ok, form.get());
        QTimer::singleShot(kHeldFor, Qt::PreciseTimer, &box, &QMessageBox::accept);
        box.exec();
    });
}

}  // namespace
}  // namespace pravolix::test
