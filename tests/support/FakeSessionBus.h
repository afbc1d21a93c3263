#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ChildProcess.h"

namespace pravolix::test {

// tests/mail/session_bus.py on the Unix socket `path`: "silent" takes
// connections and never says a word; "mute" answers the hello only and logs
// every later request to `log`; "full" has no room for a connection. The including target defines
// PRAVOLIX_TEST_SESSION_BUS_SCRIPT.
class FakeSessionBus {
public:
    FakeSessionBus(const char* mode, const std::string& path, const std::string& log)
        : process_("/usr/bin/python3", {PRAVOLIX_TEST_SESSION_BUS_SCRIPT, mode, path, log},
                   outputRead()) {
        EXPECT_TRUE(process_.readLine(std::chrono::seconds(10))) << "session_bus.py did not start";
    }
    FakeSessionBus(const FakeSessionBus&) = delete;
    FakeSessionBus& operator=(const FakeSessionBus&) = delete;

private:
    ChildProcess process_;
};

}  // namespace pravolix::test
