#include <gtest/gtest.h>

#include <QTest>
#include <csignal>
#include <stdexcept>
#include <vector>

#include "SignalPipe.h"

namespace pravolix {
namespace {

void (*handlerOf(int number))(int) {
    struct sigaction now {};
    ::sigaction(number, nullptr, &now);
    return now.sa_handler;
}

class SignalPipeTest : public ::testing::TestWithParam<int> {};

// Each watched signal reaches the handler on the loop, with its number, as
// often as it came; after the pipe's end the signal's default action is back.
TEST_P(SignalPipeTest, ASignalBecomesACallOnTheLoopAndItsDefaultComesBack) {
    const int number = GetParam();
    std::vector<int> heard;
    {
        SignalPipe pipe([&](int signal) { heard.push_back(signal); });
        pipe.watch({number});
        EXPECT_NE(handlerOf(number), SIG_DFL);
        ::raise(number);
        ::raise(number);
        // Nothing runs inside the handler itself.
        EXPECT_TRUE(heard.empty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() == 2; }, 2000));
        EXPECT_EQ(heard, (std::vector<int>{number, number}));
    }
    EXPECT_EQ(handlerOf(number), SIG_DFL);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalPipeTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) { return std::to_string(info.param); });

TEST(SignalPipeOnce, ASecondPipeInTheSameProcessIsRefused) {
    SignalPipe first([](int) {});
    EXPECT_THROW(SignalPipe([](int) {}), std::logic_error);
}

}  // namespace
}  // namespace pravolix
