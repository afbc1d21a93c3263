#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeD2xx.h"
#include "MainFormFixture.h"
#include "MonitorSession.h"
#include "TempDir.h"

namespace pravolix::test {

// A session over the fake library with one monitor, its own clocks, a
// recording mail sender, and every event it sends written down as text.
class SessionTest : public ::testing::Test {
protected:
    SessionTest();

    // A fresh session; `settings` adjusts its settings before anything runs.
    void make(const std::function<void(Settings&)>& settings = {});
    void connectAndMonitor();
    // Bytes for the monitor to send, then one reception tick.
    void receive(const std::string& bytes);
    // Lets the steady clock run on, one reception tick per 100 ms.
    void runFor(std::chrono::milliseconds span);
    std::vector<std::string> takeEvents() { return std::exchange(events, {}); }

    TempDir dir;
    FakeD2xx fake;
    QDateTime clock;
    LinkWatch::Time steady{std::chrono::hours(1)};
    FakeWarningSender* sender = nullptr;
    std::vector<std::string> events;
    std::unique_ptr<MonitorSession> session;
};

}  // namespace pravolix::test
