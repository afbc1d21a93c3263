// The real window over the simulated monitor, loaded as the platform library.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <cstdlib>
#include <sstream>

#include "SimForm.h"

namespace pravolix::test {
namespace {

// Runs one session from connect to close against the simulator's pump-down and then checks the log
// it left. Interval=100 asks for a reading every 100 ms, and the initial delay has to pass before
// the warning text can turn to "Vacuum OK".
TEST(EndToEnd, MonitorCollectStopAndCloseWithTheSimulatedMonitor) {
    SimForm sim("[System]\nInterval=100\n[Config]\nDelay=3\nWLevel=800\n");
    TMainForm& form = *sim.form;
    const TempDir& dir = sim.dir;
    const auto& boxes = sim.boxes;
    ASSERT_EQ(form.control().state(), MonitorState::Connected)
        << "the one simulated monitor is connected at start";
    ASSERT_EQ(form.control().deviceSerial().toStdString(), "PV000001");

    form.BitBtn1Click();
    form.sb5Click();
    const QLabel* warning = form.controls().lbWarning;
    EXPECT_TRUE(QTest::qWaitFor([&] { return warning->text() == "Vacuum OK"; }, 10000))
        << "after the initial delay the pump-down reads below the warning level";
    // Taken before the stop, because replies still on their way can change the label and add
    // records. The value is therefore looked for anywhere in the log, not expected in its last
    // line.
    const std::string shownAtStop = form.controls().lbpHValue->text().toStdString();
    form.BitBtn1Click();
    QTest::qWait(300);  // late replies are still taken in and logged
    form.sb6Click();
    ASSERT_TRUE(closeAndWait(form));
    const std::string logName = form.control().logFilePath().toStdString();

    std::istringstream log(readFile(logName));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    // Seven header lines come first, then at least four records. Splitting at LF leaves the CR at
    // the end of each line.
    ASSERT_GE(lines.size(), 7u + 4u);
    EXPECT_EQ(lines[3], "Pravolix Serial Number   : PV000001\r");
    int previous = 10000;
    bool shownIsLogged = false;
    for (std::size_t i = 7; i < lines.size(); ++i) {
        // The value is the last tab-separated field: from 31.01.2024, 14:25:03 and 742 this takes
        // 742 with its CR, at which std::stoi stops. Without a tab, npos + 1 wraps to 0 and the
        // whole line is taken.
        const std::string value = lines[i].substr(lines[i].rfind('\t') + 1);
        ASSERT_EQ(value.back(), '\r');
        const int reading = std::stoi(value);
        EXPECT_LT(reading, previous) << "the pump-down falls reading by reading";
        previous = reading;
        shownIsLogged = shownIsLogged || std::to_string(reading) == shownAtStop;
    }
    EXPECT_TRUE(shownIsLogged) << shownAtStop;
    showDeferredBoxes();
    EXPECT_TRUE(boxes->errors.empty());
    EXPECT_TRUE(boxes->messages.empty());
    EXPECT_NE(readFile(dir.file("Pravolix.INI")).find("[Window]"), std::string::npos);
}

// The simulator reads its configuration once per process; ctest runs each
// case in a process of its own.
class TroubleEndToEnd : public ::testing::Test {
protected:
    // The one simulated monitor of `config`, monitoring at Interval 100.
    void start(const char* config) {
        sim = std::make_unique<SimForm>("[System]\nInterval=100\n[Config]\nDelay=3\nWLevel=800\n",
                                        config);
        form = sim->form.get();
        ASSERT_EQ(form->control().state(), MonitorState::Connected);
        // Connected before the Monitor click, so the first reading is counted as well.
        QObject::connect(&form->control(), &SessionControl::readingTaken,
                         [this](const TakenReading&) {
                             ++readings;
                             sinceReading.start();
                         });
        form->BitBtn1Click();
        // Started here too, so that elapsed() has a valid start even if no reading comes.
        sinceReading.start();
    }
    std::string warning() const { return form->controls().lbWarning->text().toStdString(); }
    std::string status() const { return form->controls().sb1->currentMessage().toStdString(); }
    QColor valueColour() const {
        return form->controls().lbpHValue->palette().color(QPalette::WindowText);
    }

    std::unique_ptr<SimForm> sim;
    // Points into sim, which owns the window; null until start has run.
    TMainForm* form = nullptr;
    QElapsedTimer sinceReading;
    int readings = 0;
};

TEST_F(TroubleEndToEnd, MonitorThatGoesQuietShowsNoReplyWithinTheBound) {
    start("goes-quiet.conf");
    ASSERT_TRUE(QTest::qWaitFor([&] { return warning() == "No Reply"; }, 10000));
    // Read at once after the wait, since the next reading restarts the timer. The accepted range
    // leaves 100 ms below the 3 s bound and 500 ms above it.
    const qint64 silentFor = sinceReading.elapsed();
    EXPECT_EQ(readings, 15);
    EXPECT_GE(silentFor, 2900) << "3 x 100 ms is shorter than 3 s";
    EXPECT_LE(silentFor, 3500) << "shown at a reception tick just past the bound";
    EXPECT_EQ(status(), "Pravolix S/N PV000001 not answering");
    EXPECT_EQ(valueColour(), QColor(128, 128, 128));
    EXPECT_NE(form->controls().lbpHValue->text().toStdString(), "---") << "the last value stays";

    ASSERT_TRUE(QTest::qWaitFor([&] { return warning() != "No Reply"; }, 6000));
    EXPECT_EQ(warning(), "Vacuum OK") << "the next reading is judged as usual";
    EXPECT_EQ(status(), "Pravolix S/N PV000001 connected");
    EXPECT_EQ(valueColour(), QColor(0, 0, 255));
    ASSERT_TRUE(closeAndWait(*form));
    EXPECT_TRUE(sim->boxes->errors.empty());
}

TEST_F(TroubleEndToEnd, UnpluggedMonitorIsFoundAgainAndReadingsResumeWithoutAClick) {
    start("unplugged.conf");
    // Logging begins straight after monitoring, before the test waits for events again, so the log
    // holds the first readings too and the two totals can be compared at the end.
    form->sb5Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return warning() == "Monitor Lost"; }, 10000));
    EXPECT_EQ(readings, 15);
    EXPECT_EQ(status(), "Pravolix S/N PV000001 lost, looking for it");
    EXPECT_EQ(valueColour(), QColor(128, 128, 128));

    ASSERT_TRUE(QTest::qWaitFor([&] { return readings > 15; }, 8000))
        << "plugged back after 3 s, looked for every 2 s";
    // Holds just after the first new reading, while the restarted delay is still running; a later
    // check could already find the reading judged.
    EXPECT_EQ(warning(), "Initial Delay") << "the delay counts afresh";
    EXPECT_EQ(status(), "Pravolix S/N PV000001 connected");
    EXPECT_EQ(form->control().state(), MonitorState::Monitoring);
    QTest::qWait(500);
    form->sb6Click();
    ASSERT_TRUE(settleSession(*form));
    std::istringstream log(readFile(form->control().logFilePath().toStdString()));
    // Starts at -7 to cancel the seven header lines: 27 lines in the file give 20 records.
    int records = -7;
    for (std::string line; std::getline(log, line);) ++records;
    EXPECT_EQ(records, readings) << "every reading, before and after, is logged";
    ASSERT_TRUE(closeAndWait(*form));
    EXPECT_TRUE(sim->boxes->errors.empty());
}

// A CR already ends a line, so the LF after it stands in front of the next one. Six readings in a
// row show that it does not spoil them.
TEST_F(TroubleEndToEnd, MonitorEndingLinesWithCrLfIsReadLineByLine) {
    start("crlf.conf");
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings >= 6; }, 10000));
    EXPECT_EQ(warning(), "Vacuum OK");
    EXPECT_EQ(status(), "Pravolix S/N PV000001 connected");
    ASSERT_TRUE(closeAndWait(*form));
    EXPECT_TRUE(sim->boxes->errors.empty());
}

}  // namespace
}  // namespace pravolix::test
