// The requests, readings and log records go on, on the monitoring thread,
// whatever holds the window's thread: the real window on a desktop over the
// simulated monitor at Interval 200.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "D2xxLibrary.h"
#include "LongDataLog.h"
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
        env.makeTrendPart = TrendLauncher::fromModule(QStringLiteral(PRAVOLIX_TREND_PART_FILE));
        form = std::make_unique<TMainForm>(std::move(env));
        form->show();
        ASSERT_TRUE(waitUntilExposed(form.get()));
        ASSERT_TRUE(monitorAndCollect(*form));
        QTest::qWait(600);
    }

    // Runs `holdTheWindow`, which keeps the window's thread from its own loop
    // for at least `atLeast`, then checks the requests and the log of that time.
    void expectMonitoringWentOnThrough(const char* what, const std::function<void()>& holdTheWindow,
                                       std::chrono::milliseconds atLeast = kHeldFor - 100ms) {
        RequestGaps::clear();
        const auto from = RequestGaps::Clock::now();
        const qint64 wallFrom = QDateTime::currentMSecsSinceEpoch();
        holdTheWindow();
        if (HasFatalFailure()) return;
        const auto until = RequestGaps::Clock::now();
        const qint64 wallUntil = QDateTime::currentMSecsSinceEpoch();
        const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(until - from);
        const auto gap = RequestGaps::largestGap(from, until);
        std::cout << "[ figures  ] " << what << " for " << held.count()
                  << " ms: " << RequestGaps::count() << " requests, largest gap " << gap.count()
                  << " ms\n";
        ASSERT_GE(held, atLeast) << "the window was held";
        EXPECT_LE(gap, 1000ms) << what;
        EXPECT_GE(RequestGaps::count(), static_cast<std::size_t>(held / 400ms));

        // Each request's wall-clock second, from the steady clock it was recorded by.
        std::map<qint64, int> requested;
        for (const RequestGaps::Clock::time_point request : RequestGaps::requests())
            ++requested[(wallFrom +
                         std::chrono::duration_cast<std::chrono::milliseconds>(request - from)
                             .count()) /
                        1000];

        form->sb6Click();
        ASSERT_TRUE(settleSession(*form));
        ASSERT_FALSE(form->control().logging());
        std::istringstream log(readFile(form->control().logFilePath().toStdString()));
        std::map<qint64, int> logged;
        for (std::string line; std::getline(log, line);) {
            const auto dateEnd = line.find('\t');
            const auto timeEnd = line.find('\t', dateEnd + 1);
            if (dateEnd == std::string::npos || timeEnd == std::string::npos) continue;
            const QDateTime taken =
                QDateTime::fromString(QString::fromStdString(line.substr(0, timeEnd)),
                                      QStringLiteral("dd.MM.yyyy\thh:mm:ss"));
            if (taken.isValid()) ++logged[taken.toSecsSinceEpoch()];
        }
        // Each reading is logged with the time it was taken, not when the
        // window got its turn again: every whole second held has as many
        // records as requests went out in it, give or take a reading that
        // came back in the next second, or one held up by the machine.
        int requestsInside = 0;
        int recordsInside = 0;
        for (qint64 second = wallFrom / 1000 + 1; second < wallUntil / 1000; ++second) {
            const std::string at = QDateTime::fromSecsSinceEpoch(second)
                                       .toString(QStringLiteral("hh:mm:ss"))
                                       .toStdString();
            EXPECT_GT(logged[second], 0) << what << ": no record at " << at;
            EXPECT_LE(std::abs(logged[second] - requested[second]), 2)
                << what << " at " << at << ": " << logged[second] << " records, "
                << requested[second] << " requests";
            requestsInside += requested[second];
            recordsInside += logged[second];
        }
        EXPECT_LE(std::abs(recordsInside - requestsInside), 2)
            << what << ": " << recordsInside << " records, " << requestsInside << " requests";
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

// Three months of readings at one a second, as a long-running station logs
// them, opened through the Trend's "Open log…" and the real file dialog.
TEST_F(MonitoringAlone, RequestsGoOnWhileABigLogOpensInTheTrend) {
    TempDir logs;
    const std::string name = longDataLogName();
    const std::string path = logs.file(name);
    const auto writing = std::chrono::steady_clock::now();
    writeLongDataLog(path, 8000000);
    std::cout << "[ figures  ] wrote a " << QFileInfo(QString::fromStdString(path)).size() / 1000000
              << " MB log of 8000000 readings in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - writing)
                     .count()
              << " ms\n";

    form->btnTrendClick();
    ASSERT_NE(form->trend().part(), nullptr);
    QWidget* trend = form->trend().part()->widget();
    ASSERT_TRUE(waitUntilExposed(trend));
    auto* openLog = trend->findChild<QPushButton*>(QStringLiteral("btnOpenLog"));
    auto* progress = trend->findChild<QProgressBar*>(QStringLiteral("pbLoading"));
    auto* source = trend->findChild<QLabel*>(QStringLiteral("lbSource"));
    ASSERT_TRUE(openLog && progress && source);
    const QString shown = QString::fromStdString(name) + QStringLiteral(": 8000000 readings");

    // The file dialog runs its own loop inside the click: a timer answers it,
    // and closes a box the Trend would show, so a failure cannot hold the test.
    QTimer answer;
    std::string boxText;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
            boxText = box->text().toStdString();
            box->reject();
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog || !dialog->isVisible()) return;
        // selectFile leaves the name field alone once the field has the focus
        // (the window manager gave the dialog its turn): typed as a user would.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            ADD_FAILURE() << "the file dialog has no name field";
            dialog->reject();
            return;
        }
        name->setText(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    });
    answer.start(50);
    const std::size_t liveBefore = form->trend().part()->liveHistory().size();
    int opened = 0;
    // Opened again until 3 s have gone by, so whole seconds of the running
    // log fall inside, however fast the machine reads.
    expectMonitoringWentOnThrough(
        "200 MB log opening",
        [&] {
            const auto opening = std::chrono::steady_clock::now();
            do {
                QTest::mouseClick(openLog, Qt::LeftButton);
                EXPECT_TRUE(progress->isVisible()) << "the progress stands while the log opens";
                ASSERT_TRUE(QTest::qWaitFor([&] { return !progress->isVisible(); }, 120000));
                ASSERT_EQ(boxText, "");
                ASSERT_EQ(source->text().toStdString(), shown.toStdString());
                ++opened;
            } while (std::chrono::steady_clock::now() - opening < 3s);
            EXPECT_GT(form->trend().part()->liveHistory().size(), liveBefore)
                << "the run's readings reach the Trend while the log opens";
            // The chart of eight million readings is drawn on the window's thread.
            QTest::qWait(500);
        },
        3s);
    answer.stop();
    std::cout << "[ figures  ] the log was opened " << opened << " times\n";
}

}  // namespace
}  // namespace pravolix::test
