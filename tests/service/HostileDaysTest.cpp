// Viewers that ask pravolixd for a month of a station at Interval 100 and
// never read a byte: the service's memory stays put, other viewers and
// pravolixctl are served at once, no more than two readers work at a time,
// and a stalled reader is freed after the stall limit.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CtlRun.h"
#include "LogFormat.h"
#include "ServiceProcess.h"
#include "TempDir.h"
#include "ViewerClient.h"

namespace pravolix::service::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Type = ServiceMessage::Type;

constexpr const char* kSerial = "PV000001";
constexpr int kDays = 30;
constexpr int kPerSecond = 10;  // Interval 100
constexpr auto kStallLimit = 20s;

// A day of a reading each 100 ms, written by hand through the log's own
// record layout: 864,000 records, about 22 MB.
void writeDay(const std::string& folder, const QDate& day) {
    const LogFormat format;
    std::ofstream file(folder + "/" + LogFormat::dailyFileName(kSerial, day), std::ios::binary);
    std::string text = format.header("1.0.2.7", kSerial);
    for (int second = 0; second < 86400; ++second) {
        const LogStamp stamp{day.year(), day.month(), day.day(), second / 3600,
                             second / 60 % 60, second % 60};
        for (int k = 0; k < kPerSecond; ++k)
            text += format.record(std::to_string(700 - (second + k) % 600), stamp);
        if (text.size() > (1u << 22)) {
            file << text;
            text.clear();
        }
    }
    file << text;
}

ViewerRequest daysRequest(int first, int last) {
    ViewerRequest request;
    request.op = ViewerRequest::Op::Days;
    request.serial = kSerial;
    const QDate today = QDate::currentDate();
    request.span = {today.addDays(-first), today.addDays(-last)};
    return request;
}

TEST(HostileDaysViewer, AskingForAMonthAndNeverReadingHoldsNoMemoryNorAReaderForGood) {
    const pravolix::test::TempDir logs;
    for (int back = kDays; back >= 1; --back) writeDay(logs.path(), QDate::currentDate().addDays(-back));
    ServiceProcess service(run(
        "[device]\ndescription = PRAVOLIX VM\nserial = PV000002\nscenario = steady\nvalue = 742\n",
        "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=100\n[Service]\nLogDir=" +
            logs.path() + "\n"));
    ASSERT_TRUE(service.notify().waitFor("READY=1", 10s)) << service.journal();
    std::this_thread::sleep_for(2s);
    const long before = service.residentKiB();

    // Two that ask for the month and never read take both readers.
    const auto asked = Clock::now();
    std::vector<std::unique_ptr<ViewerClient>> hostile;
    for (int i = 0; i < 2; ++i) {
        hostile.push_back(std::make_unique<ViewerClient>(service.socketPath()));
        ASSERT_TRUE(hostile.back()->request(daysRequest(kDays, 1)));
    }
    std::this_thread::sleep_for(1s);
    // A third waits for no reader: it is told the service is busy, and may try later.
    {
        ViewerClient third(service.socketPath());
        ASSERT_TRUE(third.next(Type::Hello, 2s));
        third.request(daysRequest(2, 1));
        const auto busy = third.next(Type::Busy, 5s);
        ASSERT_TRUE(busy) << service.journal();
        EXPECT_NE(busy->message.find("spans of days"), std::string::npos) << busy->message;
    }

    // Meanwhile the memory stays put and pravolixctl status answers at once.
    long largest = before;
    const auto stalled = asked + kStallLimit - 2s;
    while (Clock::now() < stalled) {
        const auto started = Clock::now();
        pravolix::ctl::test::CtlRun status(service.socketPath(), {"status"});
        ASSERT_TRUE(status.finish(5s));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        EXPECT_EQ(status.exitCode(), 0) << status.errors();
        EXPECT_NE(status.output().find("PV000002 "), std::string::npos) << status.output();
        EXPECT_LT(took.count(), 1000) << "ms";
        largest = std::max(largest, service.residentKiB());
        std::this_thread::sleep_for(500ms);
    }
    std::cout << "resident " << before << " kB, at most " << largest << " kB while two readers wait\n";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A reader holds one day's readings (7 bytes each, 6 MB at Interval 100),
    // its log buffer and a few hundred KiB of lines; the month would be 180 MB.
    EXPECT_LE(largest - before, 2 * 12 * 1024) << "kB";
#endif

    // After the stall limit both are dropped, and a reader is free again.
    // Nothing is read from them before: a viewer that reads is no longer stalled.
    std::this_thread::sleep_until(asked + kStallLimit + 5s);
    for (auto& viewer : hostile) EXPECT_TRUE(viewer->closedWithin(10s)) << service.journal();
    EXPECT_EQ(countOf(service.journal(), "took nothing of the days it asked for in 20 s"), 2u)
        << service.journal();
    ViewerClient honest(service.socketPath());
    ASSERT_TRUE(honest.next(Type::Hello, 2s));
    honest.request(daysRequest(2, 1));
    std::size_t readings = 0;
    std::vector<QDate> notes;
    for (;;) {
        const auto message = honest.message(10s);
        ASSERT_TRUE(message) << service.journal();
        ASSERT_NE(message->type, Type::Busy) << message->message;
        if (message->type == Type::DaysEnd) break;
        if (message->type == Type::Days) readings += message->entries.size();
        if (message->type == Type::Day) notes.push_back(message->day.day);
    }
    EXPECT_EQ(readings, 2u * 86400 * kPerSecond);
    EXPECT_EQ(notes.size(), 2u);

    // Two that go away mid-answer free their readers at once, long before
    // the stall limit: two viewers after them are both served.
    for (int i = 0; i < 2; ++i) {
        ViewerClient leaving(service.socketPath());
        ASSERT_TRUE(leaving.next(Type::Hello, 2s));
        leaving.request(daysRequest(kDays, 1));
        ASSERT_TRUE(leaving.next(Type::Days, 5s)) << service.journal();
    }
    const auto left = Clock::now();
    bool bothServed = false;
    while (!bothServed && Clock::now() - left < 5s) {
        ViewerClient a(service.socketPath());
        ViewerClient b(service.socketPath());
        ASSERT_TRUE(a.next(Type::Hello, 2s) && b.next(Type::Hello, 2s));
        a.request(daysRequest(kDays, 1));
        b.request(daysRequest(kDays, 1));
        const auto first = a.message(5s);
        const auto second = b.message(5s);
        ASSERT_TRUE(first && second);
        bothServed = first->type == Type::Days && second->type == Type::Days;
        if (!bothServed) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(bothServed) << service.journal();
    std::cout << "readers free "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - left).count()
              << " ms after their viewers left\n";
}

}  // namespace
}  // namespace pravolix::service::test
