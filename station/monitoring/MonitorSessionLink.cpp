// A monitor that stops answering or goes away, and finding it again.
#include "MonitorSession.h"

namespace pravolix {

// Successful calls are told to the link watch too, before the early return. A failed call loses
// the monitor once failures have lasted kFailingLongEnough, or at once when the driver no longer
// lists its serial.
void MonitorSession::watchDevice(LinkWatch::Time now, bool callFailed) {
    const auto failedFor = link_.failing(now, callFailed);
    if (!callFailed) return;
    if (failedFor >= LinkWatch::kFailingLongEnough || !deviceListed()) loseMonitor(now);
}

bool MonitorSession::deviceListed() {
    for (const MonitorEntry& monitor : port_.ListMonitors())
        if (monitor.serial == deviceSerial_) return true;
    return false;
}

void MonitorSession::loseMonitor(LinkWatch::Time now) {
    port_.CloseMonitor();
    // What was left from before the loss must not be joined to the first bytes of the reopened
    // device.
    receiver_.dropPending();
    link_.lost(now);
    answeringSince_.reset();
    emit linkChanged(link_.state());
}

// Opened and set up exactly as at the first connection.
void MonitorSession::searchMonitor(LinkWatch::Time now) {
    // The driver's list is only read when a search is due. A serial not listed, or an open that
    // fails, leaves the link lost for a later search.
    if (!link_.searchDue(now) || !deviceListed()) return;
    if (!port_.OpenMonitor(deviceSerial_)) return;
    port_.SendCommand("S20");
    port_.SendCommand("V");
    link_.found(now);
    // Readings after a gap start a fresh initial delay.
    if (Timer1.enabled()) evaluator_.startMonitoring();
    emit linkChanged(link_.state());
}

void MonitorSession::sendLinkMailWhenDue(LinkWatch::Time now) {
    if (!settings_.UseEM || linkMailSending_ || !link_.mailDue(now)) return;
    // Kept for the callback, since the link may have changed by the time the send ends.
    const LinkState trouble = link_.state();
    linkMailSending_ = true;
    try {
        sender_->SendEmail(warningRecipient(), linkMailText(trouble, lastTaken_),
                           [this, trouble](const std::optional<std::string>& error) {
                               linkMailSending_ = false;
                               if (!error) {
                                   link_.mailSent(trouble);
                                   return;
                               }
                               // The clock is read again because `now` dates from the start of the
                               // send.
                               link_.mailFailed(env_.steadyNow());
                               emit errorOccurred(QString::fromUtf8(*error));
                           });
    } catch (...) {
        // No callback is counted on after a throw, so the flag is released here; left set, it
        // would block every later link e-mail.
        linkMailSending_ = false;
        link_.mailFailed(now);
        throw;
    }
}

std::string MonitorSession::linkMailText(LinkState link, const std::optional<TakenReading>& last) {
    const std::string what = link == LinkState::Lost ? "Monitor lost." : "Monitor not answering.";
    if (!last) return what + " No vacuum level received yet";
    return what + " Last vacuum level = " + last->text + " mm Hg at " +
           last->time.toString(QStringLiteral("hh:mm:ss")).toStdString();
}

}  // namespace pravolix
