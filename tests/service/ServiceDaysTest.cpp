// The window's way to a station's days through a real pravolixd: the span
// arrives as the same series, gaps and day notes that readStationDays gives
// from the service's log folder itself; a cancel ends the read.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QSignalSpy>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "LogFormat.h"
#include "LongDataLog.h"
#include "ServiceDays.h"
#include "ServiceProcess.h"
#include "TempDir.h"

Q_DECLARE_METATYPE(std::shared_ptr<const pravolix::StationDays>)

namespace pravolix::service::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSerial = "PV000001";

TEST(ServiceDays, ASpanArrivesAsTheSameSeriesTheFolderGivesAndACancelEndsIt) {
    qRegisterMetaType<std::shared_ptr<const StationDays>>();
    const pravolix::test::TempDir logs;
    const QDate today = QDate::currentDate();
    pravolix::test::writeShortDay(logs.path(), kSerial, today.addDays(-4), 90);
    pravolix::test::writeShortDay(logs.path(), kSerial, today.addDays(-3), 60, {true, true});
    // today - 2 is missing
    pravolix::test::writeShortDay(logs.path(), kSerial, today.addDays(-1), 30, {true, true});
    ServiceProcess service(run(
        "[device]\ndescription = PRAVOLIX VM\nserial = PV000002\nscenario = steady\nvalue = 742\n",
        "[System]\nInterval=1000\n[Config]\nDelay=0\nWLevel=100\n[Service]\nLogDir=" +
            logs.path() + "\n"));
    ASSERT_TRUE(service.notify().waitFor("READY=1", 10s)) << service.journal();

    const DaySpan span{today.addDays(-5), today.addDays(-1)};
    ServiceDays client;
    QSignalSpy finished(&client, &ServiceDays::finished);
    QSignalSpy failed(&client, &ServiceDays::failed);
    QSignalSpy progress(&client, &ServiceDays::progress);
    client.start(QString::fromStdString(service.socketPath()), kSerial, span);
    ASSERT_TRUE(finished.wait(20000)) << (failed.isEmpty() ? "" : failed.front().front().toString().toStdString());
    EXPECT_FALSE(client.running());
    EXPECT_EQ(progress.size(), 5);
    EXPECT_EQ(progress.back(), (QList<QVariant>{5, 5}));
    const auto got = finished.front().front().value<std::shared_ptr<const StationDays>>();
    ASSERT_TRUE(got);

    StationDaysQuery query{logs.path(), kSerial, span, 100};
    const auto direct = readStationDays(query);
    ASSERT_TRUE(direct);
    ASSERT_EQ(got->history.size(), direct->history.size());
    ASSERT_EQ(got->history.size(), static_cast<std::size_t>((90 + 60 + 30) * 60));
    std::size_t gaps = 0;
    for (std::size_t i = 0; i < direct->history.size(); ++i) {
        const ReadingHistory::Entry a = got->history.at(i);
        const ReadingHistory::Entry b = direct->history.at(i);
        ASSERT_EQ(a.position, b.position) << i;
        ASSERT_EQ(a.value, b.value) << i;
        ASSERT_EQ(a.state, b.state) << i;
        ASSERT_EQ(a.gapBefore, b.gapBefore) << i;
        gaps += a.gapBefore ? 1 : 0;
    }
    EXPECT_EQ(gaps, 2u);  // the two nights, one over the missing day
    ASSERT_EQ(got->days.size(), direct->days.size());
    for (std::size_t i = 0; i < direct->days.size(); ++i) {
        const DayNote& a = got->days[i];
        const DayNote& b = direct->days[i];
        EXPECT_EQ(a.day, b.day);
        EXPECT_EQ(a.missing, b.missing) << i;
        EXPECT_EQ(a.skippedLines, b.skippedLines) << i;
        EXPECT_EQ(a.cutLine, b.cutLine) << i;
        EXPECT_EQ(a.problem, b.problem) << i;
    }
    EXPECT_TRUE(got->days[0].missing);
    EXPECT_TRUE(got->days[3].missing);
    EXPECT_EQ(got->days[2].skippedLines, 2);
    EXPECT_GT(got->days[2].cutLine, 0);

    // Cancelled as its first day comes, the read tells nothing more.
    finished.clear();
    QSignalSpy firstDay(&client, &ServiceDays::progress);
    client.start(QString::fromStdString(service.socketPath()), kSerial, span);
    ASSERT_TRUE(firstDay.wait(20000));
    client.cancel();
    EXPECT_FALSE(client.running());
    EXPECT_FALSE(finished.wait(1000));
    EXPECT_TRUE(failed.isEmpty());

    // Today's log, which the service writes meanwhile: its whole records up
    // to the seconds that had ended, each as the folder gives it later.
    std::this_thread::sleep_for(3s);  // a few records, on the disk within the second
    finished.clear();
    client.start(QString::fromStdString(service.socketPath()), "PV000002", {today, today});
    ASSERT_TRUE(finished.wait(20000));
    const auto live = finished.front().front().value<std::shared_ptr<const StationDays>>();
    StationDaysQuery liveQuery{logs.path(), "PV000002", {today, today}, 100};
    const auto later = readStationDays(liveQuery);
    ASSERT_TRUE(later);
    ASSERT_GT(live->history.size(), 0u);
    ASSERT_LE(live->history.size(), later->history.size());
    for (std::size_t i = 0; i < live->history.size(); ++i) {
        EXPECT_EQ(live->history.at(i).position, later->history.at(i).position) << i;
        EXPECT_EQ(live->history.at(i).value, 742) << i;
    }

    // A serial the service has neither held nor logged: its words.
    client.start(QString::fromStdString(service.socketPath()), "PV000009", span);
    ASSERT_TRUE(failed.wait(20000));
    EXPECT_NE(failed.front().front().toString().indexOf("no station PV000009"), -1);
}

}  // namespace
}  // namespace pravolix::service::test
