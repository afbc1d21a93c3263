// The alarm whatever the data log does: the real window on a desktop over the
// simulated monitor, the log on a full file system or in a folder taken away
// while it is open, a real SMTP server for the warning e-mail and real boxes.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "D2xxLibrary.h"
#include "DesktopTestSupport.h"
#include "MainForm.h"
#include "PythonSmtpServer.h"
#include "RequestGaps.h"
#include "SessionWaits.h"
#include "TempDir.h"
#include "WarningMailer.h"
#include "WindowExposed.h"

namespace pravolix::test {
namespace {

using namespace std::chrono_literals;

// Fills the file system of `folder` until it has no byte left.
void fill(const std::string& folder) {
    FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
    // What stdio could not place, byte by byte.
    FILE* rest = std::fopen((folder + "/rest").c_str(), "wb");
    if (rest) {
        std::setvbuf(rest, nullptr, _IONBF, 0);
        while (std::fputc('x', rest) != EOF) {
        }
        std::fclose(rest);
    }
}

struct Trouble {
    const char* name;
    // Done to the log's folder before the log starts, or while it is open.
    void (*strike)(const std::string& folder);
    bool beforeTheLog;
    // Whether the records then fail (a removed folder's open file still takes them).
    bool recordsFail;
};

void PrintTo(const Trouble& trouble, std::ostream* os) { *os << trouble.name; }

class AlarmWithoutLog : public ::testing::TestWithParam<Trouble> {};

TEST_P(AlarmWithoutLog, WarningMailAndFaultStopGoOnWithOneBoxAndRequestsOnTime) {
    const Trouble& trouble = GetParam();
    TempDir dir;
    const std::string logs = dir.file("logs");
    std::filesystem::create_directory(logs);
    // A small file system of the test's own; CI runs as root.
    ASSERT_EQ(::mount("tmpfs", logs.c_str(), "tmpfs", 0, "size=64k"), 0)
        << "cannot mount a tmpfs: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{logs};
    const std::string stick = logs + "/stick";
    std::filesystem::create_directory(stick);

    const std::string valueFile = dir.file("value");
    writeFile(valueFile, "40\n");
    writeFile(dir.file("sim.conf"), "[device]\ndescription = PRAVOLIX VM\nserial = PV000001\n"
                                    "scenario = file\nvalue = 40\nvalue_file = " +
                                        valueFile + "\n");
    setenv("PRAVOLIX_SIM_CONFIG", dir.file("sim.conf").c_str(), 1);
    mail::test::PythonSmtpServer server("pump@lab.example", "s3cret");
    mail::PasswordStore passwords{QStringLiteral("Pravolix-test")};
    passwords.save("s3cret");
    writeFile(dir.file("Pravolix.INI"),
              "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=100\nUseEM=1\n"
              "EMAdd=alarm@lab.example\n[Mail]\nEMHost=127.0.0.1\nEMPort=" +
                  std::to_string(server.port()) +
                  "\nEMUser=pump@lab.example\nEMFrom=monitor@lab.example\n");
    MainFormEnvironment env;
    env.d2xx = RequestGaps::recording(d2xx::loadPlatformLibrary());
    env.iniPath = dir.file("Pravolix.INI");
    env.logDirectory = stick;
    env.makeWarningSender = [&passwords](const SettingsStore& store) {
        return std::make_unique<WarningMailer>(store, passwords);
    };
    auto form = std::make_unique<TMainForm>(std::move(env));
    form->show();
    ASSERT_TRUE(waitUntilExposed(form.get()));
    const QLabel* warning = form->controls().lbWarning;

    // Each reading over the level must show its warning by the next reading.
    int overLevel = 0, overLevelNotShown = 0;
    QObject::connect(&form->control(), &SessionControl::readingTaken,
                     [&](const TakenReading& reading) {
                         if (reading.value != 400) return;
                         ++overLevel;
                         if (reading.state != ReadingState::VacuumWarning ||
                             warning->text() != QStringLiteral("Vacuum Warning"))
                             ++overLevelNotShown;
                     });
    // A box stands 2 s, as long as a person takes to read it; while it does,
    // this test waits inside its modal loop, and the timers go on.
    std::size_t mostBoxes = 0, boxesSeen = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const auto boxes = openBoxes();
        mostBoxes = std::max(mostBoxes, boxes.size());
        for (QMessageBox* box : boxes) {
            if (!box->property("seenAt").isValid()) {
                box->setProperty("seenAt", clock.elapsed());
                ++boxesSeen;
            } else if (clock.elapsed() - box->property("seenAt").toLongLong() > 2000) {
                box->accept();
            }
        }
    });
    watcher.start(20);

    // A file system's last page takes a log's first records: full is full
    // before the log starts.
    if (trouble.beforeTheLog) trouble.strike(stick);
    ASSERT_TRUE(monitorAndCollect(*form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return warning->text() == "Vacuum OK"; }, 5000));
    if (!trouble.beforeTheLog) trouble.strike(stick);
    QTest::qWait(1000);

    RequestGaps::clear();
    const auto from = RequestGaps::Clock::now();
    writeFile(valueFile, "400\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return overLevel >= 3; }, 5000));
    EXPECT_EQ(overLevelNotShown, 0) << "a reading over the level did not show its warning";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.log().find("Vacuum level = 400 mm Hg") != std::string::npos; },
        15000))
        << server.log();
    QTest::qWait(2000);  // more warnings, while the box stands

    writeFile(valueFile, "5\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return warning->text() == "Monitor Error"; }, 5000));
    // Up to the last request: a box may have held this test past the fault.
    const auto requests = RequestGaps::requests();
    ASSERT_FALSE(requests.empty());
    const auto gap = RequestGaps::largestGap(from, requests.back());
    const std::size_t requestsAtFault = RequestGaps::count();
    QTest::qWait(1000);
    EXPECT_EQ(RequestGaps::count(), requestsAtFault) << "the fault stopped the requests";
    const QString status = form->controls().sb1->currentMessage();
    std::cout << "[ figures  ] " << trouble.name << ": " << requestsAtFault
              << " requests to the fault, largest gap " << gap.count() << " ms, "
              << boxesSeen << " boxes, status \"" << status.toStdString() << "\"\n";
    EXPECT_LE(gap, 150ms) << "Interval 100 + 50 ms";
    EXPECT_LE(mostBoxes, 1u) << "at most one box stands";
    if (trouble.recordsFail) {
        EXPECT_GE(boxesSeen, 1u) << "the failed records are told";
    }

    watcher.stop();
    for (QMessageBox* box : openBoxes()) box->accept();
    EXPECT_TRUE(closeAndWait(*form));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AlarmWithoutLog,
    ::testing::Values(Trouble{"FullFileSystem", [](const std::string& folder) { fill(folder); },
                              true, true},
                      Trouble{"FolderRemoved",
                              [](const std::string& folder) {
                                  std::filesystem::remove_all(folder);
                              },
                              false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravolix::test
