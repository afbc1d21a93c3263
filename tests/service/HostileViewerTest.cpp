// Viewers that misbehave for 30 s each, beside eight stations at Interval
// 100: the requests keep their beat, the service's memory stays put and
// every reading reaches its daily log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDate>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "ServiceProcess.h"
#include "TempDir.h"
#include "ViewerClient.h"

namespace pravolix::service::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The station's number is appended to PV00000, so up to nine stations keep serials of eight
// characters.
constexpr int kStations = 8;
constexpr auto kHostileFor = 30s;

using Act = std::function<void(const std::string& socket, const std::atomic<bool>& stop)>;

void neverReads(const std::string& socket, const std::atomic<bool>& stop) {
    // Watches everything and keeps asking, never reading a byte of the answers.
    while (!stop) {
        ViewerClient client(socket);
        client.request({ViewerRequest::Op::Watch, {}, ""});
        // A failed request ends the inner loop and the outer one connects anew, so a dropped
        // viewer comes back and piles up unread answers again until stop is set.
        while (!stop && client.request({ViewerRequest::Op::Status, {}, ""}))
            std::this_thread::sleep_for(5ms);
    }
}

void sendsGarbage(const std::string& socket, const std::atomic<bool>& stop) {
    std::mt19937 random(7);
    while (!stop) {
        ViewerClient client(socket);
        while (!stop) {
            // From 1 to 200 bytes, far below the 4096 the service allows in a line, so this tries
            // the content and not the length.
            std::string line(1 + random() % 200, '\0');
            for (char& c : line) c = static_cast<char>(random() % 256);
            // A newline among the random bytes would split the line in two; the one appended below
            // must be the only one.
            std::replace(line.begin(), line.end(), '\n', ' ');
            if (!client.send(line + "\n")) break;
            client.line(1ms);  // reads now and then, as a confused client might
        }
    }
}

void sendsAGigabyteLine(const std::string& socket, const std::atomic<bool>& stop) {
    const std::string block(64 * 1024, 'x');
    while (!stop) {
        ViewerClient client(socket);
        // No block holds a newline, so the service sees one line that does not end: 16384 blocks
        // of 64 KiB make the full 2^30 bytes. The break leaves only this loop, and the outer one
        // starts over on a new connection.
        for (std::size_t sent = 0; !stop && sent < (1ull << 30); sent += block.size())
            if (!client.send(block)) break;
    }
}

void comeAndGo(const std::string& socket, const std::atomic<bool>& stop) {
    while (!stop) {
        // Up to 200 connections are open at once, and are let go together when the crowd goes out
        // of scope at the end of each round.
        std::vector<std::unique_ptr<ViewerClient>> crowd;
        for (int i = 0; i < 200 && !stop; ++i)
            crowd.push_back(std::make_unique<ViewerClient>(socket));
    }
}

struct Hostile {
    // Becomes the last part of the test's name, so it must be unique and hold only letters and
    // digits.
    const char* name;
    Act act;
    const char* journalLine;  // what the service says of it, when anything
};

// Reads numbers up to the first thing that is not one; a missing file gives an empty list. The
// test compares them with its own steady_clock counts, so they must be nanoseconds of that same
// clock.
std::vector<Clock::rep> requestTimes(const std::string& path) {
    std::ifstream file(path);
    std::vector<Clock::rep> times;
    for (Clock::rep at = 0; file >> at;) times.push_back(at);
    return times;
}

std::size_t records(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::size_t lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2))
        ++lines;
    // Ten line ends give three records. Without the check a missing or short file would wrap
    // around to a huge unsigned count and pass the test's lower bound.
    return lines >= 7 ? lines - 7 : 0;  // after the header's seven lines
}

class HostileViewerTest : public testing::TestWithParam<Hostile> {};

TEST_P(HostileViewerTest, RequestsKeepTheirBeatMemoryStaysAndNoReadingIsLost) {
    pravolix::test::TempDir requests;
    std::string sim;
    for (int i = 1; i <= kStations; ++i)
        sim += "[device]\ndescription = PRAVOLIX VM\nserial = PV00000" + std::to_string(i) +
               "\nscenario = steady\nvalue = " + std::to_string(100 + i) +
               "\nrequest_log = " + requests.file(std::to_string(i)) + "\n";
    ServiceProcess service(run(sim, "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=800\n"));
    ASSERT_TRUE(service.notify().waitFor("READY=1", 5s)) << service.journal();
    std::this_thread::sleep_for(2s);  // every station under way
    const long before = service.residentKiB();
    const Clock::rep from = Clock::now().time_since_epoch().count();

    std::atomic<bool> stop{false};
    // std::thread copies its arguments and an atomic cannot be copied, hence std::cref. Nothing
    // between here and the join may return early, as an ASSERT would: destroying a joinable thread
    // ends the program.
    std::thread hostile(GetParam().act, service.socketPath(), std::cref(stop));
    std::this_thread::sleep_for(kHostileFor);
    // Taken before stop is set, so what the service holds for a viewer still at work is counted.
    const long after = service.residentKiB();
    stop = true;
    hostile.join();
    const Clock::rep until = Clock::now().time_since_epoch().count();

    // A viewer that behaves is still served.
    ViewerClient honest(service.socketPath());
    ASSERT_TRUE(honest.next(ServiceMessage::Type::Hello, 2s)) << service.journal();
    honest.request({ViewerRequest::Op::Status, {}, ""});
    const auto status = honest.next(ServiceMessage::Type::Status, 2s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stations.size(), static_cast<std::size_t>(kStations));

    // The requests asked up to `until` answered and logged before the stop.
    std::this_thread::sleep_for(1s);
    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForExit(3s));
    EXPECT_EQ(service.exitCode(), 0);

    std::cout << GetParam().name << ": resident " << before << " kB -> " << after << " kB\n";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A sanitizer's own memory (quarantine, shadow, history) grows with every access.
    EXPECT_LE(after - before, 5 * 1024) << "kB";
#endif
    const std::string day = QDate::currentDate().toString(QStringLiteral("yyMMdd")).toStdString();
    for (int i = 1; i <= kStations; ++i) {
        const auto times = requestTimes(requests.file(std::to_string(i)));
        Clock::rep largest = 0;
        // A gap counts when any part of it lies between from and until. With from at 1000,
        // requests at 950 and 1120 give a gap of 170, though the first came earlier.
        for (std::size_t k = 1; k < times.size(); ++k)
            if (times[k] >= from && times[k - 1] <= until)
                largest = std::max(largest, times[k] - times[k - 1]);
        const auto largestMs = largest / 1000000;
        std::cout << "PV00000" << i << ": " << times.size() << " requests, largest gap "
                  << largestMs << " ms\n";
        EXPECT_LE(largestMs, 200) << "PV00000" << i;
        const std::size_t logged =
            records(service.logs() + "/PRAVOLIX_PV00000" + std::to_string(i) + "_" + day + ".txt");
        // Every request asked before the hostile viewer stopped was answered
        // and logged well before the service was stopped.
        const auto asked = static_cast<std::size_t>(std::count_if(
            times.begin(), times.end(), [until](Clock::rep at) { return at <= until; }));
        // At least, not exactly: the stations are still asked after until, while the test waits
        // and up to the stop, and those readings may be logged as well.
        EXPECT_GE(logged, asked) << "PV00000" << i;
    }
    if (GetParam().journalLine) {
        EXPECT_NE(service.journal().find(GetParam().journalLine), std::string::npos)
            << service.journal().substr(0, 4000);
    }
}

// The journal lines are searched for word for word, limits included, so a change to the service's
// wording or limits must be made here too. A null one skips that check.
INSTANTIATE_TEST_SUITE_P(, HostileViewerTest,
                         testing::Values(Hostile{"NeverReads", neverReads,
                                                 "dropped: its queue passed 1048576 bytes"},
                                         Hostile{"SendsGarbage", sendsGarbage, nullptr},
                                         Hostile{"SendsAGigabyteLine", sendsAGigabyteLine,
                                                 "dropped: it sent a line longer than 4096 bytes"},
                                         Hostile{"TwoHundredComeAndGo", comeAndGo, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravolix::service::test
