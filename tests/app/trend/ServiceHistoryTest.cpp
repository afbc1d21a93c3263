// "Open history…" reading a station's days from a real pravolixd, on a
// worker thread as the Trend's loader calls it: the same series the service's
// folder gives, the service's words as the source's error, and a cancel that
// is heard even while the service says nothing.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "LogFormat.h"
#include "LongDataLog.h"
#include "ServiceHistory.h"
#include "ServiceProcess.h"
#include "TempDir.h"

namespace pravolix::test {
namespace {

using namespace std::chrono_literals;
using service::test::ServiceProcess;

constexpr const char* kSerial = "PV000001";

// What readDays gave on a worker thread of its own: the days, or its error.
struct Read {
    std::optional<StationDays> days;
    std::string error;
    std::chrono::steady_clock::duration took{};
};

Read readOnWorker(const HistorySource& source, const std::string& serial, const DaySpan& span,
                  const DaysProgress& progress = {}) {
    Read read;
    std::thread worker([&] {
        const auto start = std::chrono::steady_clock::now();
        try {
            read.days = source.readDays(serial, span, 100, progress);
        } catch (const std::runtime_error& error) {
            read.error = error.what();
        }
        read.took = std::chrono::steady_clock::now() - start;
    });
    worker.join();
    return read;
}

TEST(ServiceHistory, GivesTheFolderSeriesTellsTheServiceWordsAndStopsWhenProgressSaysSo) {
    const TempDir logs;
    const QDate today = QDate::currentDate();
    pravolix::test::writeShortDay(logs.path(), kSerial, today.addDays(-4), 90);
    pravolix::test::writeShortDay(logs.path(), kSerial, today.addDays(-3), 60, {true, true});
    // today - 2 is missing
    pravolix::test::writeShortDay(logs.path(), kSerial, today.addDays(-1), 30, {true, true});
    ServiceProcess service(service::test::run(
        "[device]\ndescription = PRAVOLIX VM\nserial = PV000002\nscenario = steady\nvalue = 742\n",
        "[System]\nInterval=1000\n[Config]\nDelay=0\nWLevel=100\n[Service]\nLogDir=" +
            logs.path() + "\n"));
    ASSERT_TRUE(service.notify().waitFor("READY=1", 10s)) << service.journal();
    const ServiceHistory source(QString::fromStdString(service.socketPath()),
                                {SerialDays{"PV000002", today, today, 1}});
    EXPECT_EQ(source.serials().size(), 1u);
    const DaySpan span{today.addDays(-5), today.addDays(-1)};

    std::vector<std::pair<std::uint64_t, std::uint64_t>> steps;
    const Read got = readOnWorker(source, kSerial, span, [&](std::uint64_t done, std::uint64_t total) {
        steps.emplace_back(done, total);
        return true;
    });
    ASSERT_TRUE(got.error.empty()) << got.error;
    ASSERT_TRUE(got.days);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), (std::pair<std::uint64_t, std::uint64_t>{5, 5}));
    StationDaysQuery query{logs.path(), kSerial, span, 100};
    const auto direct = readStationDays(query);
    ASSERT_TRUE(direct);
    ASSERT_EQ(got.days->history.size(), static_cast<std::size_t>((90 + 60 + 30) * 60));
    ASSERT_EQ(got.days->history.size(), direct->history.size());
    for (std::size_t i = 0; i < direct->history.size(); ++i) {
        const ReadingHistory::Entry a = got.days->history.at(i);
        const ReadingHistory::Entry b = direct->history.at(i);
        ASSERT_EQ(a.position, b.position) << i;
        ASSERT_EQ(a.value, b.value) << i;
        ASSERT_EQ(a.state, b.state) << i;
        ASSERT_EQ(a.gapBefore, b.gapBefore) << i;
    }
    ASSERT_EQ(got.days->days.size(), direct->days.size());
    for (std::size_t i = 0; i < direct->days.size(); ++i) {
        EXPECT_EQ(got.days->days[i].day, direct->days[i].day) << i;
        EXPECT_EQ(got.days->days[i].missing, direct->days[i].missing) << i;
        EXPECT_EQ(got.days->days[i].skippedLines, direct->days[i].skippedLines) << i;
        EXPECT_EQ(got.days->days[i].cutLine, direct->days[i].cutLine) << i;
    }
    EXPECT_EQ(got.days->days[2].skippedLines, 2);

    // A serial the service has neither held nor logged: its words, as the error.
    const Read unknown = readOnWorker(source, "PV000009", span);
    EXPECT_FALSE(unknown.days);
    EXPECT_NE(unknown.error.find("no station PV000009"), std::string::npos) << unknown.error;

    // Stopped at its first step: nothing, and no error.
    const Read stopped = readOnWorker(source, kSerial, span, [](std::uint64_t, std::uint64_t) {
        return false;
    });
    EXPECT_FALSE(stopped.days);
    EXPECT_TRUE(stopped.error.empty()) << stopped.error;

    // The service still answers the next asking whole.
    const Read again = readOnWorker(source, kSerial, span);
    ASSERT_TRUE(again.days) << again.error;
    EXPECT_EQ(again.days->history.size(), direct->history.size());
}

// A socket that takes connections into its queue and never answers: a hung service.
class SilentSocket {
public:
    explicit SilentSocket(std::string path) : path_(std::move(path)) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 4) != 0)
            throw std::runtime_error("cannot listen on " + path_);
    }
    ~SilentSocket() { ::close(fd_); }

private:
    std::string path_;
    int fd_ = -1;
};

TEST(ServiceHistory, AHungServiceIsLeftAtACancelAndAMissingOneIsSaidInWords) {
    const TempDir folder;
    const SilentSocket hung(folder.file("hung.sock"));
    const ServiceHistory hungSource(QString::fromStdString(folder.file("hung.sock")), {});
    const QDate today = QDate::currentDate();
    const auto asked = std::chrono::steady_clock::now();
    const Read left =
        readOnWorker(hungSource, kSerial, {today, today}, [&](std::uint64_t, std::uint64_t) {
            return std::chrono::steady_clock::now() - asked < 300ms;
        });
    EXPECT_FALSE(left.days);
    EXPECT_TRUE(left.error.empty()) << left.error;
    // The cancel is heard within a few of the source's own asks, not at a day's note.
    EXPECT_LT(left.took, 5s);

    const ServiceHistory gone(QString::fromStdString(folder.file("nobody.sock")), {});
    const Read missing = readOnWorker(gone, kSerial, {today, today});
    EXPECT_FALSE(missing.days);
    EXPECT_NE(missing.error.find("Cannot reach pravolixd"), std::string::npos) << missing.error;
}

}  // namespace
}  // namespace pravolix::test
