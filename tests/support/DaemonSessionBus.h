#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <string>

namespace pravolix::test {

// A real session bus: dbus-daemon on the Unix socket `path`, for as long as
// this object lives.
class DaemonSessionBus {
public:
    explicit DaemonSessionBus(const std::string& path) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                        QStringLiteral("--address=unix:path=") + QString::fromStdString(path)});
        // The address is printed once the daemon listens.
        EXPECT_TRUE(process_.waitForReadyRead(10000)) << "dbus-daemon did not start";
    }
    ~DaemonSessionBus() {
        process_.kill();
        process_.waitForFinished();
    }
    DaemonSessionBus(const DaemonSessionBus&) = delete;
    DaemonSessionBus& operator=(const DaemonSessionBus&) = delete;

private:
    QProcess process_;
};

}  // namespace pravolix::test
