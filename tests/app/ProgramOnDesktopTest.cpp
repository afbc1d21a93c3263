// The built program as a user starts it, on its own Xvfb display with
// openbox, over the simulated monitor: the end of a desktop session (SIGTERM,
// SIGHUP) closes it as the close button does, and a session bus that never
// answers keeps neither the window nor Monitor waiting.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

#include "DaemonSessionBus.h"
#include "FakeSessionBus.h"
#include "MosquittoBroker.h"
#include "ProgramChild.h"
#include "TestSubscriber.h"

namespace pravolix::test {
namespace {

using mqtt::test::MosquittoBroker;
using mqtt::test::TestSubscriber;

QString run(const QString& program, const QStringList& arguments) {
    std::vector<std::string> texts;
    for (const QString& argument : arguments) texts.push_back(argument.toStdString());
    const auto outcome = ChildProcess::run(program.toStdString(), texts, std::chrono::seconds(10));
    return QString::fromStdString(outcome.output).trimmed();
}

// The program's main window once mapped; empty when it is not within `wait`.
// (`--all`: xdotool's search otherwise takes a window matching any one condition.)
QString mappedWindow(qint64 pid, int waitMs) {
    QElapsedTimer clock;
    clock.start();
    do {
        const QString found =
            run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                 QStringLiteral("^Pravolix$")});
        if (!found.isEmpty()) return found.split(QLatin1Char('\n')).first();
        QTest::qWait(50);
    } while (clock.elapsed() < waitMs);
    return {};
}

// A window of the program named `title`, once mapped; empty when it is not within `wait`.
QString mappedWindowNamed(qint64 pid, const char* title, int waitMs) {
    QElapsedTimer clock;
    clock.start();
    do {
        const QString found = run(
            QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
             QString::fromLatin1(title)});
        if (!found.isEmpty()) return found.split(QLatin1Char('\n')).first();
        QTest::qWait(50);
    } while (clock.elapsed() < waitMs);
    return {};
}

// Keys typed into the window as a user types them.
void keys(const QString& window, const char* combo) {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    run(QStringLiteral("xdotool"),
        {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QString::fromLatin1(combo)});
}

// The data log the program writes in its folder.
QString logIn(const TempDir& dir) {
    const QStringList logs = QDir(QString::fromStdString(dir.path()))
                                 .entryList({QStringLiteral("PRAVOLIX_*.txt")}, QDir::Files);
    return logs.isEmpty() ? QString()
                          : QString::fromStdString(dir.file(logs.first().toStdString()));
}

const QRegularExpression kRecord(
    QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}\\t\\d\\d:\\d\\d:\\d\\d\\t\\d+$"));

// The records after the log's column line; every line must end in CR LF.
QStringList recordsOf(const QString& path, bool* whole) {
    const QString text = QString::fromStdString(readFile(path.toStdString()));
    *whole = text.endsWith(QStringLiteral("\r\n"));
    const qsizetype columns = text.indexOf(QStringLiteral("DATE\tTIME\tmm Hg\r\n"));
    if (columns < 0) return {};
    QStringList lines = text.mid(columns).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1);
    return lines;
}

// Dark pixels in the status bar from column `from` to `to`: where the
// connection text stands (left) or a notice beside it.
int statusInk(const QString& window, const TempDir& dir, int from, int to) {
    const QString shot = QString::fromStdString(dir.file("window.png"));
    run(QStringLiteral("import"), {QStringLiteral("-window"), window, shot});
    const QImage image(shot);
    if (image.isNull()) return -1;
    int ink = 0;
    for (int y = image.height() - 17; y < image.height() - 2; ++y)
        for (int x = from; x < std::min(to, image.width()); ++x)
            if (qGray(image.pixel(x, y)) < 100) ++ink;
    return ink;
}

// Connected at start to the one simulated monitor, as the status bar shows;
// Alt+M monitors, Ctrl+L collects; true once `records` readings stand in the
// log. Monitor and Log do nothing before the connection (the button is still
// Connect, Alt+C, and the log button is disabled), so the keys wait for the
// connection's text, as a user does: a slow start (the ThreadSanitizer run)
// maps the window well before it. The first text, "Pravolix not connected",
// is ink too: it ends near column 117 at the window's 11 px, and "Pravolix
// S/N PV000001 connected" near 174, so only ink past column 140 tells of the
// connection. (A window not yet painted shows the desktop's white root.)
bool monitorAndCollect(const QString& window, const TempDir& dir, int records) {
    if (!QTest::qWaitFor([&] { return statusInk(window, dir, 140, 320) > 20; }, 20000))
        return false;
    keys(window, "alt+m");
    keys(window, "ctrl+l");
    return QTest::qWaitFor(
        [&] {
            const QString log = logIn(dir);
            bool whole = false;
            return !log.isEmpty() && recordsOf(log, &whole).size() >= records;
        },
        20000);
}

class SessionEnd : public ::testing::TestWithParam<int> {};

TEST_P(SessionEnd, ClosesLikeTheCloseButtonWhileCollecting) {
    MosquittoBroker broker;
    TestSubscriber subscriber(broker.port());
    ProgramChild program(
        "[System]\r\nInterval=200\r\n[MQTT]\r\nUseMQ=1\r\nMQHost=127.0.0.1\r\n"
        "MQPort=" +
        std::to_string(broker.port()) + "\r\nMQTls=off\r\n");
    const std::string status = "pravolix/PV000001/status";
    ASSERT_EQ(subscriber.waitFor(status, 1, std::chrono::seconds(30)).size(), 1u);
    const QString window = mappedWindow(program.pid(), 30000);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(monitorAndCollect(window, program.dir, 3));
    ASSERT_GE(subscriber.waitFor("pravolix/PV000001/reading", 3).size(), 3u);

    program.process->signal(GetParam());
    ASSERT_TRUE(program.process->waitForExit(std::chrono::seconds(15)));
    EXPECT_TRUE(program.process->exitedNormally());
    EXPECT_EQ(program.process->exitCode(), 0);

    // The log was closed whole: its last line is a reading.
    bool whole = false;
    const QStringList records = recordsOf(logIn(program.dir), &whole);
    EXPECT_TRUE(whole);
    ASSERT_GE(records.size(), 3);
    for (const QString& record : records)
        EXPECT_TRUE(kRecord.match(record).hasMatch()) << record.toStdString();
    // The position was stored.
    const std::string settings = readFile(program.dir.file("Pravolix.INI"));
    EXPECT_NE(settings.find("[Window]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("MFTop="), std::string::npos) << settings;
    EXPECT_NE(settings.find("MFLeft="), std::string::npos) << settings;
    // The plant network was told, and keeps it for whoever looks later.
    const auto heard = subscriber.waitFor(status, 2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].payload, "offline");
    const mqtt::test::Received kept = mqtt::test::retainedMessage(broker.port(), status);
    EXPECT_EQ(kept.payload, "offline");
    EXPECT_TRUE(kept.retained);
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEnd, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "Term" : "Hangup");
                         });

// A monitor whose driver call hangs when the window closes: the monitoring
// thread is let go at the stop limit, and the program must end with status 0
// whatever that thread does meanwhile: stay stuck for good, or come back
// right as the stop limit runs out, while the program ends. Fifty closes in
// all, one program at a time: side by side, their windows stand on one
// another and the status bar the test looks at is not theirs.
struct StuckAtClose {
    const char* name;
    int hangSeconds;  // 0: for good
};

class CloseWithAThreadLetGo : public ::testing::TestWithParam<StuckAtClose> {};

TEST_P(CloseWithAThreadLetGo, EveryCloseEndsWithStatusZero) {
    constexpr int kBatches = 25;
    constexpr int kSideBySide = 1;
    int closes = 0;
    int crashes = 0;
    qint64 longestEnd = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
        std::vector<std::unique_ptr<ProgramChild>> programs;
        std::vector<std::unique_ptr<TempDir>> sims;
        for (int i = 0; i < kSideBySide; ++i) {
            sims.push_back(std::make_unique<TempDir>());
            const std::string sim = sims.back()->file("sim.conf");
            // Five readings, then the request hangs.
            writeFile(sim,
                      "[device]\nserial = PV000001\nscenario = steady\nvalue = 50\n"
                      "hang_after = 5\nhang_seconds = " +
                          std::to_string(GetParam().hangSeconds) + "\n");
            programs.push_back(std::make_unique<ProgramChild>(
                "[System]\r\nInterval=200\r\n[Config]\r\nDelay=0\r\n",
                std::map<std::string, std::string>{{"PRAVOLIX_SIM_CONFIG", sim}}));
        }
        for (auto& program : programs) {
            const QString window = mappedWindow(program->pid(), 30000);
            ASSERT_FALSE(window.isEmpty());
            ASSERT_TRUE(monitorAndCollect(window, program->dir, 1)) << "Monitor did not work";
        }
        // Past the fifth reading: every monitoring thread hangs in its request.
        QTest::qWait(1200);
        QElapsedTimer ending;
        ending.start();
        for (auto& program : programs) program->process->signal(SIGTERM);
        for (auto& program : programs) {
            ASSERT_TRUE(program->process->waitForExit(std::chrono::seconds(15)));
            ++closes;
            if (!program->process->exitedNormally() || program->process->exitCode() != 0) ++crashes;
        }
        longestEnd = std::max(longestEnd, ending.elapsed());
        // The log was closed whole before the end.
        for (auto& program : programs) {
            bool whole = false;
            EXPECT_GE(recordsOf(logIn(program->dir), &whole).size(), 1);
            EXPECT_TRUE(whole);
        }
    }
    std::cout << "[ figures  ] " << closes << " closes, " << crashes
              << " not ending with status 0, longest end of a batch " << longestEnd << " ms\n";
    EXPECT_EQ(closes, kBatches * kSideBySide);
    EXPECT_EQ(crashes, 0);
}

INSTANTIATE_TEST_SUITE_P(, CloseWithAThreadLetGo,
                         ::testing::Values(StuckAtClose{"StuckForGood", 0},
                                           StuckAtClose{"BackAtTheClose", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A warning e-mail in flight when the window closes: its thread is let go at
// the stop limit, and the program must end with status 0 whether the mail
// server never answers or answers right at the close, as that thread wakes
// inside Qt Network while the program ends. On a session bus of the test's,
// the credential store answers with the password (a stand-in libsecret), so
// the real mail part sends.
struct MailServerAtClose {
    const char* name;
    bool answersAtTheClose;
};

class CloseWithAnEmailInFlight : public ::testing::TestWithParam<MailServerAtClose> {};

TEST_P(CloseWithAnEmailInFlight, EveryCloseEndsWithStatusZero) {
    constexpr int kCloses = 25;
    TempDir busDir;
    DaemonSessionBus bus(busDir.file("bus"));
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> held;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* client = server.nextPendingConnection()) held.push_back(client);
    });
    int closes = 0;
    int crashes = 0;
    qint64 longestEnd = 0;
    for (int close = 0; close < kCloses; ++close) {
        TempDir sim;
        writeFile(sim.file("sim.conf"), "[device]\nserial = PV000001\nscenario = steady\nvalue = 50\n");
        ProgramChild program(
            "[System]\r\nInterval=200\r\n[Config]\r\nDelay=0\r\nWLevel=10\r\nUseEM=1\r\n"
            "EMName=Lab\r\nEMAdd=alarm@lab.example\r\n[Mail]\r\nEMHost=127.0.0.1\r\nEMPort=" +
                std::to_string(server.serverPort()) +
                "\r\nEMUser=pump@lab.example\r\nEMFrom=monitor@lab.example\r\n",
            {{"PRAVOLIX_SIM_CONFIG", sim.file("sim.conf")},
             {"LD_LIBRARY_PATH", std::string(PRAVOLIX_ANSWERING_LIBSECRET_DIR) + ":" +
                                     PRAVOLIX_SIM_DIR},
             {"PRAVOLIX_TEST_STORED_PASSWORD", "s3cret"},
             {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + busDir.file("bus")}});
        const std::size_t before = held.size();
        const QString window = mappedWindow(program.pid(), 30000);
        ASSERT_FALSE(window.isEmpty());
        ASSERT_TRUE(monitorAndCollect(window, program.dir, 1)) << "Monitor did not work";
        // The first reading is over the warning level: its e-mail's thread connects.
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.size() > before; }, 10000))
            << "no e-mail came to the server";
        QElapsedTimer ending;
        ending.start();
        program.process->signal(SIGTERM);
        if (GetParam().answersAtTheClose)
            for (std::size_t i = before; i < held.size(); ++i)
                held[i]->write("220 mail.lab.example ESMTP\r\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.process->waitForExit(std::chrono::milliseconds(0)); },
                                    15000));
        ++closes;
        if (!program.process->exitedNormally() || program.process->exitCode() != 0) ++crashes;
        longestEnd = std::max(longestEnd, ending.elapsed());
    }
    std::cout << "[ figures  ] " << closes << " closes with an e-mail in flight, " << crashes
              << " not ending with status 0, longest end " << longestEnd << " ms\n";
    EXPECT_EQ(closes, kCloses);
    EXPECT_EQ(crashes, 0);
}

INSTANTIATE_TEST_SUITE_P(, CloseWithAnEmailInFlight,
                         ::testing::Values(MailServerAtClose{"ServerNeverAnswers", false},
                                           MailServerAtClose{"ServerAnswersAtTheClose", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A log on a FIFO that is opened but never written, as a hung share: the
// Trend's Cancel ends the wait, and the window's close then ends the program
// within the stop limit, with status 0.
TEST(TrendLogOnAFifo, CancelThenTheCloseEndsTheProgramWithinTwoSeconds) {
    ProgramChild program("[System]\r\nInterval=200\r\n");
    const std::string fifo = program.dir.file("PRAVOLIX_PV000001_261218.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const QString window = mappedWindow(program.pid(), 30000);
    ASSERT_FALSE(window.isEmpty());
    keys(window, "ctrl+t");
    const QString trend = mappedWindowNamed(program.pid(), "^Pravolix Trend$", 10000);
    ASSERT_FALSE(trend.isEmpty());
    keys(trend, "alt+o");
    const QString dialog = mappedWindowNamed(program.pid(), "^Open log$", 10000);
    ASSERT_FALSE(dialog.isEmpty());
    // The dialog lists its folder first; typed into before that, the name is lost.
    QTest::qWait(1500);
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialog});
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                    QStringLiteral("20"), QString::fromStdString(fifo)});
    QTest::qWait(300);
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    // A writer that never writes: the program's reader is in, and waits for good.
    int writer = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            return writer >= 0;
        },
        10000))
        << "the program did not open the log; windows: "
        << run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"),
                                           QString::number(program.pid()), QStringLiteral("--name"),
                                           QStringLiteral(".")})
               .toStdString()
        << " "
        << (run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                           QStringLiteral("fifo-log-not-opened.png")}),
            "the screen is in fifo-log-not-opened.png");
    QTest::qWait(300);
    keys(trend, "alt+c");
    QTest::qWait(300);
    QElapsedTimer ending;
    ending.start();
    program.process->signal(SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program.process->waitForExit(std::chrono::milliseconds(0)); }, 10000));
    const qint64 took = ending.elapsed();
    ::close(writer);
    std::cout << "[ figures  ] the close after Cancel on a FIFO log ended the program in " << took
              << " ms\n";
    EXPECT_LE(took, 2000);
    EXPECT_TRUE(program.process->exitedNormally());
    EXPECT_EQ(program.process->exitCode(), 0);
}

// Dark pixels in the right part of the status bar, where a notice stands
// beside the connection text.
int noticeInk(const QString& window, const TempDir& dir) {
    return statusInk(window, dir, 330, 525);
}

TEST(SilentSessionBus, NeitherTheWindowNorMonitorWaitsAndTheNoticeStands) {
    TempDir busDir;
    FakeSessionBus bus("silent", busDir.file("bus"), busDir.file("bus.log"));
    ProgramChild program("[System]\r\nInterval=200\r\n",
                         {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + busDir.file("bus")}});
    const QString window = mappedWindow(program.pid(), 3000);
    ASSERT_FALSE(window.isEmpty()) << "not mapped within 3 s";
    ASSERT_TRUE(monitorAndCollect(window, program.dir, 3)) << "Monitor did not work";
    EXPECT_GT(noticeInk(window, program.dir), 20) << "no notice beside the connection text";

    program.process->signal(SIGTERM);
    ASSERT_TRUE(program.process->waitForExit(std::chrono::seconds(15)));
    EXPECT_EQ(program.process->exitCode(), 0);
}

// The same picture without the silent bus has nothing there: the check above
// sees the notice, not the bar's own drawing.
TEST(SilentSessionBus, WithoutItTheBarBesideTheConnectionTextStaysEmpty) {
    ProgramChild program("[System]\r\nInterval=200\r\n");
    const QString window = mappedWindow(program.pid(), 30000);
    ASSERT_FALSE(window.isEmpty());
    // Connected and painted by then.
    QTest::qWait(1000);
    EXPECT_EQ(noticeInk(window, program.dir), 0);
}

}  // namespace
}  // namespace pravolix::test
