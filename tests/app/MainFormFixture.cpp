/*
 * Builds the window over the test's fakes and steps its held monitoring thread from the test.
 * start() hands over an environment whose callbacks refer back to the fixture, so the fixture has
 * to outlive the window. settle() takes the hold when there is none or the last has ended;
 * onMonitoring() runs work under it and settles before and after, and the ticks go that way too.
 */
#include "MainFormFixture.h"

#include <QDir>

#include "trend/TrendInProcess.h"

namespace pravolix::test {

MainFormTest::MainFormTest() : clock(QDate(2024, 1, 31), QTime(14, 25, 1)) {}

void MainFormTest::start(const std::string& settings, bool show) {
    if (!settings.empty()) writeFile(iniPath(), settings);
    QDir().mkpath(QString::fromStdString(dir.file("logs")));
    MainFormEnvironment env;
    env.d2xx = fake.functions();
    env.iniPath = iniPath();
    env.logDirectory = dir.file("logs");
    env.boxes = boxes;
    env.now = [this] { return clock; };
    env.sleep = [this](std::chrono::milliseconds ms) {
        ++pauses;
        // No real sleep: the pause takes its place among the library calls in the fake's log.
        fake.log("Sleep(" + std::to_string(ms.count()) + ")");
    };
    env.makeWarningSender = [this](const SettingsStore&) {
        auto made = std::make_unique<FakeWarningSender>();
        // The window owns the fake sender; this plain pointer is no use after it.
        sender = made.get();
        return made;
    };
    env.makeTrendPart = trendPart ? trendPart : trendInProcess();
    env.openUrl = [this](const QUrl& url) { opened.push_back(url); };
    form = std::make_unique<TMainForm>(std::move(env));
    if (show) form->show();
    settle();
}

void MainFormTest::settle() {
    if (!form) return;
    // A window the test made itself is held from here on.
    if (!hold || hold->ended())
        hold = std::make_unique<MonitoringHold>(form->control().monitoringThread());
    settleHeld(*hold);
}

void MainFormTest::onMonitoring(const std::function<void(MonitorSession&)>& work) {
    settle();
    hold->run([&] { work(*form->control().sessionOnThread()); });
    settle();
}

MonitorSession& MainFormTest::session() {
    settle();
    return *form->control().sessionOnThread();
}

void MainFormTest::tick() {
    onMonitoring([](MonitorSession& session) { session.receptionTick(); });
}

void MainFormTest::requestTick() {
    onMonitoring([](MonitorSession& session) { session.requestTick(); });
}

void MainFormTest::receive(const std::string& bytes) {
    fake.waiting += bytes;
    tick();
}

}  // namespace pravolix::test
