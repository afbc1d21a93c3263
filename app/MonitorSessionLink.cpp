// A monitor that stops answering or goes away, and finding it again.
#include "MonitorSession.h"

namespace pravolix {

void MonitorSession::watchDevice(bool callFailed) {
    // Called for successes too, so link_ hears of both outcomes; only a failed call can go on to
    // give up the monitor.
    const auto failedFor = link_.failing(env_.steadyNow(), callFailed);
    if (!callFailed) return;
    // Either reason is enough: failures for long enough, or a device that has gone from the list.
    // The list is read only when the time alone does not decide.
    if (failedFor >= LinkWatch::kFailingLongEnough || !deviceListed()) loseMonitor();
}

bool MonitorSession::deviceListed() {
    for (const MonitorEntry& monitor : port_.ListMonitors())
        if (monitor.serial == deviceSerial_) return true;
    return false;
}

void MonitorSession::loseMonitor() {
    port_.CloseMonitor();
    // Bytes left from the old connection must not be joined to the first ones of the next.
    receiver_.dropPending();
    link_.lost(env_.steadyNow());
    // Emitted after the change, so a directly connected slot sees the new state.
    emit linkChanged(link_.state());
}

// Opened and set up exactly as at the first connection.
void MonitorSession::searchMonitor() {
    // The time check comes first, so the devices are not listed on each call.
    if (!link_.searchDue(env_.steadyNow()) || !deviceListed()) return;
    if (!port_.OpenMonitor(deviceSerial_)) return;
    port_.SendCommand("S20");
    port_.SendCommand("V");
    // Comes after both commands: if one raises, the link is not marked as found.
    link_.found(env_.steadyNow());
    // Readings after a gap start a fresh initial delay.
    if (Timer1.enabled()) evaluator_.startMonitoring();
    emit linkChanged(link_.state());
}

void MonitorSession::sendLinkMailWhenDue() {
    const auto now = env_.steadyNow();
    if (!settings_.UseEM || !link_.mailDue(now)) return;
    try {
        sender_->SendEmail(linkMailText(link_.state(), lastTaken_));
        link_.mailSent();
    } catch (...) {
        // Records the failure at the time the attempt began, then passes the error on to the
        // caller.
        link_.mailFailed(now);
        throw;
    }
}

std::string MonitorSession::linkMailText(LinkState link, const std::optional<TakenReading>& last) {
    // For example, "Monitor lost. Last vacuum level = 25 mm Hg at 14:03:07"; a state other than
    // Lost gives the "not answering" text.
    const std::string what = link == LinkState::Lost ? "Monitor lost." : "Monitor not answering.";
    if (!last) return what + " No vacuum level received yet";
    return what + " Last vacuum level = " + last->text + " mm Hg at " +
           last->time.toString(QStringLiteral("hh:mm:ss")).toStdString();
}

}  // namespace pravolix
