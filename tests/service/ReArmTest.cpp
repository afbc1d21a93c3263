/*
 * Checks how many warning e-mails a station sends when its reading rises above the level, calms
 * down and rises again. The test writes 50 or 500 into a file, the station reads it at its 100 ms
 * interval against a warning level of 100, and the mails are counted in the SMTP server's log. The
 * minutes of calm pass by moving the station's steady clock forward, so a run takes seconds. Each
 * parameter pair holds the minutes of calm and the number of mails expected at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "D2xxLibrary.h"
#include "PythonSmtpServer.h"
#include "StationThread.h"
#include "TempDir.h"

namespace pravolix::service {
namespace {

using namespace std::chrono_literals;

// One simulated monitor whose readings the test sets through a file, a real
// SMTP server and a station whose steady clock the test moves forward.
class ReArmTest : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override {
        // The value file and the sim.conf that names it are in place before the test body loads
        // the library and starts the station.
        setValue(50);
        test::writeFile(folder_.file("sim.conf"),
                        "[device]\nserial = PV000001\nscenario = file\nvalue_file = " +
                            folder_.file("value") + "\n");
        qputenv("PRAVOLIX_SIM_CONFIG", QByteArray::fromStdString(folder_.file("sim.conf")));
    }

    void setValue(int value) { test::writeFile(folder_.file("value"), std::to_string(value)); }

    ServiceConfig config() const {
        ServiceConfig config;
        config.monitoring.Interval = 100;
        config.monitoring.UseTimeStamp = true;
        config.monitoring.Separator = '\t';
        config.monitoring.Delay = 0;
        config.monitoring.WLevel = 100;
        config.monitoring.UseEM = true;
        config.monitoring.EMName = "Shift";
        config.monitoring.EMAdd = "shift@example.com";
        config.mail.EMHost = "127.0.0.1";
        config.mail.EMPort = server_.port();
        config.mail.EMUser = "pravolix";
        config.mail.EMFrom = "pravolixd@example.com";
        config.mail.EMTls = MailTls::Off;
        config.mailPassword = std::string("secret");
        config.service.LogDir = folder_.path();
        config.service.ReArm = 10;
        return config;
    }

    int warningMails() const {
        const std::string log = server_.log();
        int count = 0;
        for (std::size_t at = log.find("Vacuum Warning"); at != std::string::npos;
             at = log.find("Vacuum Warning", at + 1))
            ++count;
        return count;
    }

    // Polls the server's log every 50 ms and gives up once `wait` has passed with fewer than
    // `count` mails.
    bool waitForMails(int count, std::chrono::milliseconds wait) const {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end) {
            if (warningMails() >= count) return true;
            std::this_thread::sleep_for(50ms);
        }
        // One more look, for a mail that came during the last sleep.
        return warningMails() >= count;
    }

    test::TempDir folder_;
    mail::test::PythonSmtpServer server_{"pravolix", "secret"};
    // The station's clock function holds its own pointer to this number, so the number lives as
    // long as the function does, even past the fixture.
    std::shared_ptr<std::atomic<long long>> offsetMinutes_ =
        std::make_shared<std::atomic<long long>>(0);
};

TEST_P(ReArmTest, WarningThenCalmThenWarning) {
    const auto [calmMinutes, expectedMails] = GetParam();
    StationClocks clocks;
    clocks.steadyNow = [offset = offsetMinutes_] {
        return LinkWatch::Clock::now() + std::chrono::minutes(offset->load());
    };
    StationThread station("PV000001", d2xx::loadPlatformLibrary(), config(), clocks,
                          std::make_shared<RepeatedFailures>(Priority::Warning), {});

    setValue(500);
    ASSERT_TRUE(waitForMails(1, 10s)) << server_.log();
    setValue(50);
    // About ten readings at 100 ms, so the calm has begun before the clock jumps.
    std::this_thread::sleep_for(1s);
    // The readings stay calm while this much time passes.
    *offsetMinutes_ += calmMinutes;
    // About five more calm readings at the new time, before the value rises again.
    std::this_thread::sleep_for(500ms);
    setValue(500);
    if (expectedMails == 2) {
        EXPECT_TRUE(waitForMails(2, 10s));
    }
    // A mail too many shows only with time: after 5 minutes of calm there is nothing to wait for,
    // and the count must still be 1 after this pause.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(warningMails(), expectedMails) << server_.log();
    EXPECT_TRUE(station.stop(2s));
}

// Calm for ReArm (10 min) or longer: a second e-mail; for less: none.
INSTANTIATE_TEST_SUITE_P(, ReArmTest,
                         ::testing::Values(std::make_pair(11, 2), std::make_pair(5, 1)),
                         [](const auto& info) {
                             return "CalmFor" + std::to_string(info.param.first) + "Minutes";
                         });

}  // namespace
}  // namespace pravolix::service
