#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ProgramEnd.h"

namespace pravolix {
namespace {

using namespace std::chrono_literals;

// One record per process: the steps stand in one test, in the order a
// program's end takes them.
TEST(ProgramEndTest, TheStopClockBoundsEveryWaitAndALetGoThreadIsKept) {
    // Before the end, each wait is its own.
    EXPECT_EQ(ProgramEnd::left(300ms), 300ms);
    EXPECT_EQ(ProgramEnd::left(), kStopLimit);
    EXPECT_FALSE(ProgramEnd::anyLetGo());
    EXPECT_EQ(ProgramEnd::exitNow(7), 7);

    ProgramEnd::begin();
    std::this_thread::sleep_for(300ms);
    const auto left = ProgramEnd::left();
    EXPECT_LE(left, kStopLimit - 300ms);
    EXPECT_GT(left, kStopLimit - 1000ms);
    // A wait shorter than what is left stays as it is.
    EXPECT_EQ(ProgramEnd::left(50ms), 50ms);
    // A second begin does not start the clock again.
    ProgramEnd::begin();
    EXPECT_LE(ProgramEnd::left(), left);
    std::this_thread::sleep_for(kStopLimit);
    EXPECT_EQ(ProgramEnd::left(), 0ms);

    ProgramEnd::letGo();
    EXPECT_TRUE(ProgramEnd::anyLetGo());
}

TEST(ProgramEndTest, TheLastSendLeavesAQuarterOfAnyLimitToTheThreads) {
    for (const auto limit : {kStopLimit, 1000ms, 0ms}) {
        EXPECT_LE(lastSendBudget(limit), limit);
        EXPECT_EQ(limit - lastSendBudget(limit), limit / 4) << limit.count();
    }
    EXPECT_LT(kStopLimit, kUnitStopTimeout / 2);
}

}  // namespace
}  // namespace pravolix
