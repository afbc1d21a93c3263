/*
 * Runs the built pravolixctl where no real service answers: at a path with nothing on it, at a
 * socket nobody listens on, at one whose queue is full and at one served by an impostor. Each case
 * checks the exit status, the text on standard error and mostly a time limit, so a client that
 * hangs fails the test. Usage errors, help and version are checked through the whole program as
 * well. Each test makes its socket path in a temporary folder of its own.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "AppConstants.h"
#include "CtlRun.h"

namespace pravolix::ctl::test {
namespace {

using namespace std::chrono_literals;

// A Unix socket bound at `path`; listening or not.
int boundSocket(const std::string& path, bool listening) {
    // The caller owns the returned descriptor and must close it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The struct starts zeroed and one byte is held back, so the copied path stays terminated. A
    // path longer than that would be cut, so it has to fit in sun_path.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // EXPECT, since ASSERT needs a function returning void.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    if (listening) {
        // The short backlog lets FullQueue fill the queue with a few connections.
        EXPECT_EQ(::listen(fd, 4), 0);
    }
    return fd;
}

// A state of the socket's path and the command to run against it.
struct Absent {
    const char* name;
    // What stands at the socket's path.
    enum { Nothing, NoFolder, NobodyListens } socket;
    std::vector<std::string> arguments;
};

class NothingAtTheSocket : public ::testing::TestWithParam<Absent> {};

// The different causes must all give the same message and status, with the path that was tried.
TEST_P(NothingAtTheSocket, SaysTheServiceIsNotRunningWithStatus3) {
    pravolix::test::TempDir folder;
    std::string socket = folder.file("pravolixd.sock");
    // The folder "gone" is not created, so the path fails before its last part.
    if (GetParam().socket == Absent::NoFolder) socket = folder.file("gone/pravolixd.sock");
    // Closing a bound Unix socket leaves its file behind, so the connect finds a socket but no
    // listener, as after a service that died without cleaning up.
    if (GetParam().socket == Absent::NobodyListens) ::close(boundSocket(socket, false));
    CtlRun run(socket, GetParam().arguments);
    ASSERT_TRUE(run.finish(5s));
    EXPECT_EQ(run.exitCode(), 3);
    EXPECT_EQ(run.output(), "");
    EXPECT_EQ(run.errors(),
              "pravolixctl: pravolixd is not running (nothing listens on " + socket + ")\n");
}

INSTANTIATE_TEST_SUITE_P(
    , NothingAtTheSocket,
    ::testing::Values(Absent{"NoSocket", Absent::Nothing, {"status"}},
                      Absent{"NoFolder", Absent::NoFolder, {"status"}},
                      Absent{"NobodyListens", Absent::NobodyListens, {"status"}},
                      Absent{"WatchNobodyListens", Absent::NobodyListens, {"watch"}},
                      Absent{"StopNoSocket", Absent::Nothing, {"stop", "PV000001"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A service that hangs and never accepts: once the kernel's queue of new
// connections is full, pravolixctl says the service is busy at once instead
// of waiting in the connect for good.
TEST(FullQueue, SaysTheServiceIsBusyWithStatus5AtOnce) {
    pravolix::test::TempDir folder;
    const std::string socket = folder.file("pravolixd.sock");
    const int listener = boundSocket(socket, true);
    std::vector<int> queued;
    // 64 is only an upper bound; the loop ends at the first connect that is refused. The sockets
    // are non-blocking because a blocking connect on a full queue would hang the test itself.
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
        const bool taken =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        // Stored before the check, so that the refused descriptor is closed at the end too.
        queued.push_back(fd);
        if (!taken) break;
    }
    const auto started = std::chrono::steady_clock::now();
    CtlRun run(socket, {"status"});
    ASSERT_TRUE(run.finish(10s));
    // The 10 s above only stop a hung client; this tighter limit is what tests "at once".
    EXPECT_LE(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(run.exitCode(), 5);
    EXPECT_EQ(run.errors(), "pravolixctl: pravolixd is busy: its queue of new viewers at " + socket +
                                " is full\n");
    for (int fd : queued) ::close(fd);
    ::close(listener);
}

// A command line with its exit code and how each output stream must begin.
struct Usage {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;  // the start of standard output
    std::string errors;  // the start of standard error
};

class UsageThroughTheProgram : public ::testing::TestWithParam<Usage> {};

TEST_P(UsageThroughTheProgram, HelpAndVersionOnStandardOutputErrorsOnStandardError) {
    pravolix::test::TempDir folder;
    // No socket exists at this path, so a run that tried to connect would end with status 3
    // instead of the expected one.
    CtlRun run(folder.file("none.sock"), GetParam().arguments);
    ASSERT_TRUE(run.finish(5s));
    EXPECT_EQ(run.exitCode(), GetParam().exitCode);
    // Cut to the expected length, so only the start counts. An empty expectation would match
    // anything here, which is why the last check requires the stream that should be silent to be
    // empty.
    EXPECT_EQ(run.output().substr(0, GetParam().output.size()), GetParam().output) << run.output();
    EXPECT_EQ(run.errors().substr(0, GetParam().errors.size()), GetParam().errors) << run.errors();
    EXPECT_TRUE(GetParam().output.empty() ? run.output().empty() : run.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    , UsageThroughTheProgram,
    ::testing::Values(
        Usage{"Help", {"--help"}, 0, "Usage: pravolixctl COMMAND", ""},
        Usage{"HelpOfACommand", {"watch", "-h"}, 0, "Usage: pravolixctl COMMAND", ""},
        Usage{"Version", {"--version"}, 0, std::string("pravolixctl ") + AppVersion + "\n", ""},
        Usage{
            "NoCommand",
            {},
            2,
            "",
            "pravolixctl: a command is missing\nTry 'pravolixctl --help' for more information.\n"},
        Usage{"UnknownCommand", {"restart"}, 2, "", "pravolixctl: unknown command 'restart'\n"},
        Usage{"StopWithoutSerial", {"stop"}, 2, "", "pravolixctl: stop takes one serial number\n"},
        Usage{"BadCount",
              {"watch", "--count", "many"},
              2,
              "",
              "pravolixctl: --count takes a whole number"}),
    [](const auto& info) { return std::string(info.param.name); });

// Something at the socket that is not the service: it takes the connection,
// writes `greeting` and then keeps silent until the test ends.
class ImpostorService {
public:
    ImpostorService(const std::string& path, std::string greeting)
        : listener_(boundSocket(path, true)), greeting_(std::move(greeting)) {
        // Started last, when the listener and the greeting are ready. The socket already listens
        // by then, so a client can connect before the thread first polls.
        thread_ = std::thread([this] { serve(); });
    }
    // The thread must end before the listener is closed, since it may still be polling it. It sees
    // done_ within about 50 ms, the poll's timeout.
    ~ImpostorService() {
        done_ = true;
        thread_.join();
        ::close(listener_);
    }

private:
    // Serves a single viewer: it polls the listener until one connects and then only that
    // connection. Whatever the viewer sends is read and dropped, and the loop ends when the viewer
    // hangs up.
    void serve() {
        int viewer = -1;
        while (!done_) {
            pollfd ready{viewer < 0 ? listener_ : viewer, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) continue;
            if (viewer < 0) {
                viewer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (viewer >= 0 && !greeting_.empty()) {
                    EXPECT_EQ(::write(viewer, greeting_.data(), greeting_.size()),
                              static_cast<ssize_t>(greeting_.size()));
                }
            } else {
                char ignored[256];
                if (::read(viewer, ignored, sizeof ignored) <= 0) break;
            }
        }
        if (viewer >= 0) ::close(viewer);
    }

    int listener_;
    std::string greeting_;
    // Atomic because the test's thread sets it while the serving thread reads it.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A greeting, the start of the error it must lead to and the longest time the whole run may take.
struct Impostor {
    const char* name;
    std::string greeting;
    std::string error;  // the start of standard error
    std::chrono::milliseconds within;
};

class NotTheService : public ::testing::TestWithParam<Impostor> {};

TEST_P(NotTheService, EndsWithStatus1InsteadOfWaitingForGood) {
    pravolix::test::TempDir folder;
    const std::string socket = folder.file("pravolixd.sock");
    // Declared before the run, so it keeps the connection open until pravolixctl has ended and
    // been checked.
    ImpostorService impostor(socket, GetParam().greeting);
    const auto started = std::chrono::steady_clock::now();
    CtlRun run(socket, {"status"});
    ASSERT_TRUE(run.finish(10s));
    EXPECT_LE(std::chrono::steady_clock::now() - started, GetParam().within);
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_EQ(run.output(), "");
    EXPECT_EQ(run.errors().substr(0, GetParam().error.size()), GetParam().error) << run.errors();
}

// Silence gets 7 s, as pravolixctl can only give up after waiting a while. The other two must fail
// on the first line they receive, within 2 s: one is not JSON, the other is JSON but a status
// where the greeting should come.
INSTANTIATE_TEST_SUITE_P(
    , NotTheService,
    ::testing::Values(Impostor{"Silent", "", "pravolixctl: pravolixd at ", 7s},
                      Impostor{"NotJson", "SSH-2.0-OpenSSH_9.2\r\n",
                               "pravolixctl: pravolixd sent a line this pravolixctl cannot read",
                               2s},
                      Impostor{"NoGreeting", "{\"type\":\"status\",\"stations\":[]}\n",
                               "pravolixctl: pravolixd at ", 2s}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravolix::ctl::test
