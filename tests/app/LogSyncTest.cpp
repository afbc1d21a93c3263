// When the data log reaches the disk: within the period, at once for a change
// of state and at the close, from a thread of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "DataLogFile.h"
#include "LogSync.h"
#include "TempDir.h"

namespace pravolix::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kWithin = 200ms;

// Each sync the worker ran: when, and whether of a folder.
class SyncRecord {
public:
    explicit SyncRecord(std::chrono::milliseconds takes = 0ms) : takes_(takes) {}

    LogSync::Step step() {
        return [this](int descriptor) {
            struct stat status {};
            ::fstat(descriptor, &status);
            std::this_thread::sleep_for(takes_);
            const std::lock_guard lock(mutex_);
            syncs_.push_back({Clock::now(), S_ISDIR(status.st_mode), status.st_ino});
        };
    }
    // The first sync of a file (not of its folder) after `since`.
    std::optional<Clock::duration> firstFileSyncAfter(Clock::time_point since) {
        const std::lock_guard lock(mutex_);
        for (const Sync& sync : syncs_)
            if (!sync.folder && sync.at >= since) return sync.at - since;
        return std::nullopt;
    }
    // The first sync of the file `inode` after `since`.
    std::optional<Clock::duration> firstSyncOfAfter(ino_t inode, Clock::time_point since) {
        const std::lock_guard lock(mutex_);
        for (const Sync& sync : syncs_)
            if (sync.inode == inode && sync.at >= since) return sync.at - since;
        return std::nullopt;
    }
    int folderSyncs() {
        const std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(syncs_.begin(), syncs_.end(),
                                              [](const Sync& sync) { return sync.folder; }));
    }

private:
    struct Sync {
        Clock::time_point at;
        bool folder;
        ino_t inode;
    };
    std::chrono::milliseconds takes_;
    std::mutex mutex_;
    std::vector<Sync> syncs_;
};

struct SyncCase {
    const char* name;
    bool changeOfState;
    bool close;
    std::chrono::milliseconds earliest;
    std::chrono::milliseconds latest;
};

class WhenSynced : public ::testing::TestWithParam<SyncCase> {};

TEST_P(WhenSynced, TheRecordReachesTheDiskInTime) {
    const SyncCase& c = GetParam();
    SyncRecord record;
    auto sync = std::make_shared<LogSync>(record.step(), kWithin);
    TempDir dir;
    DataLogFile log(sync);
    log.create(dir.file("log.txt"));
    ASSERT_TRUE(sync->drain(2s));
    EXPECT_EQ(record.folderSyncs(), 1) << "a new file's name is synced in its folder";

    const Clock::time_point written = Clock::now();
    log.write("31.01.2024\t14:25:03\t742\r\n", c.changeOfState);
    if (c.close) {
        log.close();
        // Its lock goes with the close, though the sync may still hold the file.
        DataLogFile again(sync);
        EXPECT_NO_THROW(again.create(dir.file("log.txt")));
    }
    ASSERT_TRUE(sync->drain(3s));
    const auto after = record.firstFileSyncAfter(written);
    ASSERT_TRUE(after.has_value()) << "never synced";
    EXPECT_GE(*after, c.earliest);
    EXPECT_LE(*after, c.latest);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WhenSynced,
    ::testing::Values(SyncCase{"PlainRecordWithinThePeriod", false, false, kWithin - 5ms,
                               kWithin + 150ms},
                      SyncCase{"ChangeOfStateAtOnce", true, false, 0ms, 100ms},
                      SyncCase{"CloseAtOnce", false, true, 0ms, 100ms}),
    [](const auto& info) { return std::string(info.param.name); });

ino_t inodeOf(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_ino;
}

// The worker sleeps until the first log's deadline and is not woken by later
// plain writes: each log still reaches the disk within its own period, and a
// change of state on another log still goes at once.
TEST(LogSync, LogsWrittenWhileTheWorkerSleepsKeepTheirOwnDeadlines) {
    SyncRecord record;
    auto sync = std::make_shared<LogSync>(record.step(), kWithin);
    TempDir dir;
    std::vector<std::unique_ptr<DataLogFile>> logs;
    for (const char* name : {"first.txt", "second.txt", "third.txt"}) {
        logs.push_back(std::make_unique<DataLogFile>(sync));
        logs.back()->create(dir.file(name));
    }
    ASSERT_TRUE(sync->drain(2s));

    const Clock::time_point first = Clock::now();
    logs[0]->write("742\r\n");
    std::this_thread::sleep_for(20ms);
    const Clock::time_point second = Clock::now();
    logs[1]->write("742\r\n");
    std::this_thread::sleep_for(20ms);
    const Clock::time_point third = Clock::now();
    logs[2]->write("742\r\n", true);
    ASSERT_TRUE(sync->drain(3s));

    const auto after = [&](const char* name, Clock::time_point since) {
        return record.firstSyncOfAfter(inodeOf(dir.file(name)), since);
    };
    ASSERT_TRUE(after("first.txt", first).has_value());
    EXPECT_LE(*after("first.txt", first), kWithin + 150ms);
    ASSERT_TRUE(after("second.txt", second).has_value()) << "never synced";
    EXPECT_LE(*after("second.txt", second), kWithin + 150ms);
    ASSERT_TRUE(after("third.txt", third).has_value());
    EXPECT_LE(*after("third.txt", third), 100ms) << "a change of state waited for a deadline";
}

TEST(LogSync, ADiskThatTakesTwoSecondsNeverHoldsUpTheWriter) {
    SyncRecord record(2000ms);
    auto sync = std::make_shared<LogSync>(record.step(), kWithin);
    TempDir dir;
    DataLogFile log(sync);
    log.create(dir.file("log.txt"));
    Clock::duration slowest{};
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 30; ++i) {
        const Clock::time_point before = Clock::now();
        log.write("742\r\n", i % 3 == 0);
        if (i == 29) log.close();
        slowest = std::max(slowest, Clock::now() - before);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_LT(slowest, 50ms);
    EXPECT_LT(Clock::now() - start, 1500ms) << "the writer never waited for a sync";
    EXPECT_TRUE(sync->drain(10s)) << "the syncs asked for all ran";
    EXPECT_TRUE(record.firstFileSyncAfter(start).has_value());
}

}  // namespace
}  // namespace pravolix::test
