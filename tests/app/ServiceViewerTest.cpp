// The window's look for a station service at its start, against servers of
// the test's own that misbehave: one that takes the connection and never
// answers, one that refuses.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "MainFormFixture.h"
#include "ViewerMessages.h"

namespace pravolix::test {
namespace {

// A Unix socket that listens and never accepts: connects succeed (the
// kernel's backlog takes them) and nothing is ever said.
struct SilentSocket {
    // Binding creates the socket file, so the path must not exist yet. The address is zeroed and
    // one byte is held back from the copy, which keeps the path terminated. The checks are EXPECT
    // because a fatal ASSERT returns from its function and cannot be used in a constructor.
    explicit SilentSocket(const std::string& path) {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(fd, 16), 0);
    }
    ~SilentSocket() { ::close(fd); }
    int fd = -1;
};

class ServiceViewerTest : public MainFormTest {
protected:
    // Each test's server must listen on this same file name, or the window would find no service
    // there.
    std::string socketSetting() const {
        return "[Service]\nSocket=" + dir.file("pravolixd.sock") + "\n";
    }
    // Waits with both threads let run in turn.
    bool settledUntil(const std::function<bool()>& done, int waitMs) {
        // The predicate calls settle before each check, and qWaitFor runs the Qt event loop
        // between checks. The result is false when waitMs runs out first, so callers assert on it.
        return QTest::qWaitFor(
            [&] {
                settle();
                return done();
            },
            waitMs);
    }
};

TEST_F(ServiceViewerTest, AServiceThatNeverAnswersHoldsTheStartsConnectAboutTwoSecondsNotTheWindow) {
    // It must be listening before start(), as the window looks for the service while it starts.
    SilentSocket silent(dir.file("pravolixd.sock"));
    attach({monitor("PV000001")});
    // The window's loop is timed while it waits: it must keep turning.
    QElapsedTimer sinceTurn;
    qint64 longestStill = 0;
    QTimer beat;
    // Measures the longest gap between two beats of a 10 ms timer. The first beat only starts the
    // clock, as sinceTurn is not valid until then. A handler that blocked the loop for 300 ms
    // would leave a gap of about 300 and break the limit of 100 below.
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (sinceTurn.isValid()) longestStill = std::max(longestStill, sinceTurn.elapsed());
        sinceTurn.restart();
    });
    beat.start(10);
    QElapsedTimer clock;
    clock.start();
    start(socketSetting());
    ASSERT_TRUE(settledUntil([&] { return form->control().state() == MonitorState::Connected; },
                             5000));
    const qint64 connectedAfter = clock.elapsed();
    // The lower bound proves that the connect really waited for the service, the upper one that it
    // gave up. The clock runs from before start(), so opening the form counts too.
    EXPECT_GE(connectedAfter, 1900);
    EXPECT_LE(connectedAfter, 3500);
    EXPECT_LE(longestStill, 100) << "the window's loop stood still";
    EXPECT_EQ(form->service().reach(), ServiceHold::Reach::Absent);
    EXPECT_EQ(c().lb1->item(0)->text(), QStringLiteral("PRAVOLIX VM-1"));
}

TEST_F(ServiceViewerTest, ARefusingServiceMarksEachMonitorWithTheReasonAndTheStatusSaysIt) {
    QLocalServer refusing;
    ASSERT_TRUE(refusing.listen(QString::fromStdString(dir.file("pravolixd.sock"))));
    int refused = 0;
    // One signal may stand for several waiting connections, so the loop takes them until
    // nextPendingConnection returns null. disconnectFromServer sends the bytes still pending
    // before it closes, so the refusal reaches the window.
    QObject::connect(&refusing, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* viewer = refusing.nextPendingConnection()) {
            ++refused;
            viewer->write(encodeRefusal());
            viewer->disconnectFromServer();
        }
    });
    attach({monitor("PV000001"), monitor("PV000002")});
    start(socketSetting());
    ASSERT_TRUE(settledUntil([&] { return c().lb1->count() == 2 && refused > 0; }, 5000));
    ASSERT_TRUE(
        settledUntil([&] { return form->service().reach() == ServiceHold::Reach::Refused; }, 2000));
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(c().lb1->item(row)->text(),
                  QStringLiteral("PRAVOLIX VM-1 \u2014 the station service admits only group pravolix"));
    EXPECT_EQ(status(), kRefusalText);
    // Asked again seldom, not at every turn.
    QTest::qWait(1500);
    // The count covers the first look and the wait above, so a single retry within that time would
    // fail here.
    EXPECT_EQ(refused, 1);
}

TEST_F(ServiceViewerTest, ABusyServiceIsSaidBusyInItsWordsAndAskedAgainLaterUntilItHasRoom) {
    // Sent as the server's own text and expected back unchanged, in both reason() and the status
    // bar.
    const std::string words =
        "The station service is busy: it serves 64 viewers, as many as it may; try again later";
    QLocalServer service;
    ASSERT_TRUE(service.listen(QString::fromStdString(dir.file("pravolixd.sock"))));
    std::vector<qint64> tries;
    bool room = false;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&service, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* viewer = service.nextPendingConnection()) {
            // Every connection is noted with its time, whether it is turned away or let in; the
            // gap between the first two is the retry interval.
            tries.push_back(clock.elapsed());
            if (room) {
                // A welcomed viewer gets a greeting and an empty station list, and its connection
                // stays open, since continue skips the disconnect below.
                viewer->write(encodeHello("1.0.2.7", "root") + encodeStatus({}));
                continue;
            }
            viewer->write(encodeBusy(64, words));
            viewer->disconnectFromServer();
        }
    });
    attach({monitor("PV000001"), monitor("PV000002")});
    start(socketSetting());
    ASSERT_TRUE(
        settledUntil([&] { return form->service().reach() == ServiceHold::Reach::Busy; }, 5000));
    EXPECT_EQ(form->service().reason(), QString::fromStdString(words));
    EXPECT_EQ(status(), words);
    // The monitors stay listed, none marked as refused.
    ASSERT_EQ(c().lb1->count(), 2);
    EXPECT_EQ(c().lb1->item(0)->text(), QStringLiteral("PRAVOLIX VM-1"));
    // Asked again later: not at every turn, yet within a few seconds.
    ASSERT_TRUE(settledUntil([&] { return tries.size() >= 2; }, 5000));
    // Tries at 200 and 2200 ms, for example, give 2000 and pass; an immediate retry would fall
    // under 1500.
    EXPECT_GE(tries[1] - tries[0], 1500);
    EXPECT_LE(tries[1] - tries[0], 3500);
    room = true;
    EXPECT_TRUE(
        settledUntil([&] { return form->service().reach() == ServiceHold::Reach::Up; }, 5000));
    // The busy words must not outlast the state they explain.
    EXPECT_EQ(form->service().reason(), QString());
}

TEST_F(ServiceViewerTest, AnAttachedWindowWhoseServiceComesBackBusySaysSoAndAttachesWhenThereIsRoom) {
    QLocalServer service;
    ASSERT_TRUE(service.listen(QString::fromStdString(dir.file("pravolixd.sock"))));
    StationView station;
    station.serial = "PV000001";
    station.requests = true;
    station.log = "/var/lib/pravolix/PRAVOLIX_PV000001_261218.txt";
    bool busy = false;
    int served = 0;
    QObject::connect(&service, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* viewer = service.nextPendingConnection()) {
            if (busy) {
                viewer->write(encodeBusy(64, "The station service is busy: full"));
                viewer->disconnectFromServer();
                continue;
            }
            // Counts only the connections that were welcomed, so the 2 awaited at the end means
            // the first attach and one more after the busy spell, however many tries were turned
            // away between.
            ++served;
            viewer->write(encodeHello("1.0.2.7", "root") + encodeStatus({station}));
        }
    });
    attach({monitor("PV000001")});
    start(socketSetting());
    ASSERT_TRUE(settledUntil([&] { return form->service().attached() == "PV000001"; }, 5000));
    // The service restarts, and comes back full.
    busy = true;
    // The accepted sockets are children of the server, which is how they are found here. abort
    // drops them at once while the server goes on listening, so the window's next try meets the
    // busy answer; the flag has to be set before this.
    for (QLocalSocket* viewer : service.findChildren<QLocalSocket*>()) viewer->abort();
    // A window that was attached shows its own sentence, with the promise to attach again, and not
    // the server's "full" text.
    ASSERT_TRUE(settledUntil(
        [&] { return status() == "The station service is busy; attaching again when it has room"; },
        5000))
        << status();
    EXPECT_EQ(c().lbWarning->text(), QStringLiteral("Service Busy"));
    busy = false;
    ASSERT_TRUE(settledUntil([&] { return served == 2; }, 5000));
    // served rises as soon as the server writes its answer; the window has yet to read it, so the
    // status gets a wait of its own.
    EXPECT_TRUE(settledUntil(
        [&] { return status().find("watched by the station service") != std::string::npos; }, 5000))
        << status();
}

}  // namespace
}  // namespace pravolix::test
