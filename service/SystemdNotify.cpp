/*
 * Wraps libsystemd's notify and watchdog calls, each state going out as one assignment in a
 * message of its own.
 */
#include "SystemdNotify.h"

#include <systemd/sd-daemon.h>

namespace pravolix::service {
namespace {

// The 0 keeps NOTIFY_SOCKET in the environment, so later calls still find it.
void notify(const QByteArray& text) { sd_notify(0, text.constData()); }

}  // namespace

void notifyReady() { notify("READY=1"); }

void notifyStatus(const QString& status) {
    // One line: a line break would end the assignment early.
    QByteArray line = status.toUtf8();
    line.replace('\n', ' ');
    notify("STATUS=" + line);
}

void notifyWatchdog() { notify("WATCHDOG=1"); }

void notifyStopping() { notify("STOPPING=1"); }

std::optional<std::chrono::microseconds> watchdogPeriod() {
    std::uint64_t usec = 0;
    // Negative is an error and 0 means no pings are wanted; both give nothing.
    if (sd_watchdog_enabled(0, &usec) <= 0 || usec == 0) return std::nullopt;
    return std::chrono::microseconds(usec);
}

}  // namespace pravolix::service
