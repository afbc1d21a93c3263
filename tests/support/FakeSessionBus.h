#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <string>

namespace pravolix::test {

// tests/mail/session_bus.py on the Unix socket `path`: "silent" takes
// connections and never says a word; "mute" answers the hello only and logs
// every later request to `log`; "full" has no room for a connection. The including target defines
// PRAVOLIX_TEST_SESSION_BUS_SCRIPT.
class FakeSessionBus {
public:
    FakeSessionBus(const char* mode, const std::string& path, const std::string& log) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start("/usr/bin/python3",
                       {PRAVOLIX_TEST_SESSION_BUS_SCRIPT, mode, QString::fromStdString(path),
                        QString::fromStdString(log)});
        EXPECT_TRUE(process_.waitForReadyRead(10000)) << "session_bus.py did not start";
    }
    ~FakeSessionBus() {
        process_.kill();
        process_.waitForFinished();
    }
    FakeSessionBus(const FakeSessionBus&) = delete;
    FakeSessionBus& operator=(const FakeSessionBus&) = delete;

private:
    QProcess process_;
};

}  // namespace pravolix::test
