#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace pravolix::service {

// What the service tells systemd, through libsystemd's sd_notify on the
// socket in $NOTIFY_SOCKET; without that variable nothing is sent.
void notifyReady();
void notifyStatus(const QString& status);
void notifyWatchdog();
void notifyStopping();

// The watchdog's period when systemd asked for pings for this process
// (WATCHDOG_USEC, and WATCHDOG_PID when set); nothing otherwise.
std::optional<std::chrono::microseconds> watchdogPeriod();

}  // namespace pravolix::service
