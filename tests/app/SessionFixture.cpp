/*
 * Drives a monitor session by hand over the fake library, so a test decides when bytes arrive and
 * when time passes. make() has to run first, because the other helpers use the session it creates.
 * The session's signals are written as lines of text into one shared list, which
 * connectAndMonitor() empties so that a test sees only what follows. receive() and runFor() both
 * end in a reception tick, but only runFor() moves the steady clock.
 */
#include "SessionFixture.h"

namespace pravolix::test {
namespace {

const char* nameOf(ReadingState state) {
    switch (state) {
        case ReadingState::InitialDelay:
            return "Initial Delay";
        case ReadingState::VacuumOk:
            return "Vacuum OK";
        case ReadingState::VacuumWarning:
            return "Vacuum Warning";
        case ReadingState::MonitorError:
            break;
    }
    // Reached by MonitorError and by any value outside the enum.
    return "Monitor Error";
}

}  // namespace

SessionTest::SessionTest() : clock(QDate(2024, 1, 31), QTime(14, 25, 1)) {
    fake.devices = {{"PRAVOLIX VM-1", "PV1"}};
}

void SessionTest::make(const std::function<void(Settings&)>& settings) {
    MonitorSession::Environment env;
    env.d2xx = fake.functions();
    env.sleep = [](std::chrono::milliseconds) {};
    // Both clocks are read anew at each call, so a test moves the session's time by changing the
    // fixture's members.
    env.now = [this] { return clock; };
    env.steadyNow = [this] { return steady; };
    env.logDirectory = dir.path();
    session = std::make_unique<MonitorSession>(std::move(env));
    session->settings().Delay = 0;
    session->settings().WLevel = 100;
    // Runs after the defaults, so a test can override them, and before the next line, so a changed
    // Interval still reaches the session.
    if (settings) settings(session->settings());
    session->setRequestInterval(session->settings().Interval);
    auto made = std::make_unique<FakeWarningSender>();
    // The pointer is taken before the move, as the session owns the sender from then on.
    sender = made.get();
    session->setWarningSender(std::move(made));

    MonitorSession* s = session.get();
    QObject::connect(s, &MonitorSession::connected, [this](const QString& serial) {
        events.push_back("connected " + serial.toStdString());
    });
    QObject::connect(s, &MonitorSession::stateChanged, [this](MonitorState state) {
        events.push_back("state " + std::to_string(static_cast<int>(state)));
    });
    QObject::connect(s, &MonitorSession::readingTaken, [this](const TakenReading& reading) {
        events.push_back("reading " + reading.text + " " + nameOf(reading.state) + " at " +
                         reading.time.toString(QStringLiteral("hh:mm:ss")).toStdString());
    });
    QObject::connect(s, &MonitorSession::requestsStopped,
                     [this] { events.push_back("requests stopped"); });
    QObject::connect(s, &MonitorSession::logStarted, [this](const QString& name) {
        events.push_back("log " + name.toStdString());
    });
    QObject::connect(s, &MonitorSession::logStopped, [this] { events.push_back("log stopped"); });
    QObject::connect(s, &MonitorSession::linkChanged, [this](LinkState link) {
        events.push_back(link == LinkState::Lost           ? "link lost"
                         : link == LinkState::NotAnswering ? "link not answering"
                                                           : "link answering");
    });
    QObject::connect(s, &MonitorSession::errorOccurred, [this](const QString& message) {
        events.push_back("error " + message.toStdString());
    });
}

void SessionTest::connectAndMonitor() {
    ASSERT_TRUE(session->connectTo("PV1"));
    session->startMonitoring();
    takeEvents();
}

void SessionTest::receive(const std::string& bytes) {
    fake.waiting += bytes;
    session->receptionTick();
}

void SessionTest::runFor(std::chrono::milliseconds span) {
    // A part step counts as a whole one: 250 ms gives three ticks and moves the clock 300 ms,
    // while zero gives none.
    for (auto left = span; left.count() > 0; left -= std::chrono::milliseconds(100)) {
        steady += std::chrono::milliseconds(100);
        session->receptionTick();
    }
}

}  // namespace pravolix::test
