#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ChildProcess.h"

namespace pravolix::test {

// A real session bus: dbus-daemon on the Unix socket `path`, for as long as
// this object lives.
class DaemonSessionBus {
public:
    explicit DaemonSessionBus(const std::string& path)
        : process_("dbus-daemon",
                   {"--session", "--nofork", "--nopidfile", "--print-address=1",
                    "--address=unix:path=" + path},
                   outputRead()) {
        // The address is printed once the daemon listens.
        EXPECT_TRUE(process_.readLine(std::chrono::seconds(10))) << "dbus-daemon did not start";
    }
    DaemonSessionBus(const DaemonSessionBus&) = delete;
    DaemonSessionBus& operator=(const DaemonSessionBus&) = delete;

private:
    ChildProcess process_;
};

}  // namespace pravolix::test
