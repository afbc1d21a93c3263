// The real window over the simulated monitor, loaded as the platform library.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <cstdlib>
#include <sstream>

#include "D2xxLibrary.h"
#include "MainForm.h"
#include "RecordingBoxes.h"
#include "TempDir.h"

namespace pravolix::test {
namespace {

TEST(EndToEnd, MonitorCollectStopAndCloseWithTheSimulatedMonitor) {
    // The simulator reads its devices at its first call.
    setenv("PRAVOLIX_SIM_CONFIG", PRAVOLIX_FIXTURES "/one-monitor.conf", 1);
    TempDir dir;
    writeFile(dir.file("Pravolix.INI"), "[System]\nInterval=100\n[Config]\nDelay=3\nWLevel=800\n");
    auto boxes = std::make_shared<RecordingBoxes>();
    MainFormEnvironment env;
    env.d2xx = d2xx::loadPlatformLibrary();
    env.iniPath = dir.file("Pravolix.INI");
    env.logDirectory = dir.path();
    env.boxes = boxes;
    TMainForm form(std::move(env));
    form.show();
    ASSERT_EQ(form.session().state(), MonitorState::Connected)
        << "the one simulated monitor is connected at start";
    ASSERT_EQ(form.session().deviceSerial(), "PV000001");

    form.BitBtn1Click();
    form.sb5Click();
    const QLabel* warning = form.controls().lbWarning;
    EXPECT_TRUE(QTest::qWaitFor([&] { return warning->text() == "Vacuum OK"; }, 10000))
        << "after the initial delay the pump-down reads below the warning level";
    const std::string shownAtStop = form.controls().lbpHValue->text().toStdString();
    form.BitBtn1Click();
    QTest::qWait(300);  // late replies are still taken in and logged
    form.sb6Click();
    const std::string logName = form.session().logFileName();
    form.close();

    std::istringstream log(readFile(dir.file(logName)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 7u + 4u);
    EXPECT_EQ(lines[3], "Pravolix Serial Number   : PV000001\r");
    int previous = 10000;
    bool shownIsLogged = false;
    for (std::size_t i = 7; i < lines.size(); ++i) {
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

}  // namespace
}  // namespace pravolix::test
