/*
 * Runs a monitor from two timers: Timer1 sends the request for a reading, Timer2 collects what
 * came in and looks after the link. A reading is judged, recorded and perhaps mailed before its
 * signal goes out, and errors on the way become errorOccurred signals, so the timers keep going.
 * While the link is lost, the reception tick searches for the monitor and does not read.
 */
#include "MonitorSession.h"

#include <exception>
#include <stdexcept>

#include "AppConstants.h"
#include "DataLogFolder.h"
#include "LogFormat.h"
#include "VacuumRule.h"

namespace pravolix {
namespace {

constexpr std::uint32_t kReceptionPeriodMs = 100;

// Used until a sender is given: the warning has nowhere to go.
class NoWarningSender : public WarningSender {
public:
    // The raise is caught in sendWarningMail, which marks the mail as failed and passes the text
    // on to be reported.
    void SendEmail(const WarningRecipient&, const std::string&, Finished) override {
        throw std::runtime_error("The warning e-mail is not available in this build");
    }
};

}  // namespace

MonitorSession::MonitorSession(Environment environment, QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      unit_(env_.d2xx),
      port_(unit_, env_.sleep),
      receiver_(port_),
      log_(env_.logSync ? env_.logSync : LogSync::shared()),
      sender_(std::make_unique<NoWarningSender>()),
      Timer1("Timer1", [this] { requestTick(); }),
      Timer2("Timer2", [this] { receptionTick(); }) {
    Timer1.setTimerType(env_.tickTimers);
    Timer2.setTimerType(env_.tickTimers);
    Timer2.setPeriod(kReceptionPeriodMs);
}

MonitorSession::~MonitorSession() = default;

void MonitorSession::setWarningSender(std::unique_ptr<WarningSender> sender) {
    // A null sender is replaced, so sender_ can be used without a check.
    sender_ = sender ? std::move(sender) : std::make_unique<NoWarningSender>();
}

bool MonitorSession::connectTo(const std::string& serial) {
    deviceSerial_ = serial;
    // A failed opening leaves state_ alone and starts no timer, but deviceSerial_ already holds
    // the new serial.
    if (!port_.OpenMonitor(deviceSerial_)) return false;
    state_ = MonitorState::Connected;
    emit connected(QString::fromLatin1(deviceSerial_));
    port_.SendCommand("S20");
    Timer2.setEnabled(true);
    port_.SendCommand("V");
    return true;
}

void MonitorSession::startMonitoring() {
    evaluator_.startMonitoring();
    // Without this the pause since the last reading would count as silence, and the next reception
    // tick could report a monitor that had not been asked yet.
    link_.heard(env_.steadyNow());
    Timer1.setEnabled(true);
    state_ = MonitorState::Monitoring;
    emit stateChanged(state_);
}

void MonitorSession::stopMonitoring() {
    Timer1.setEnabled(false);
    state_ = MonitorState::Connected;
    emit stateChanged(state_);
    // A lost monitor stays lost when requests stop, and the reception timer goes on searching for
    // it.
    if (link_.state() != LinkState::NotAnswering) return;
    link_.requestsStopped();
    emit linkChanged(link_.state());
}

void MonitorSession::requestTick() {
    try {
        // While the monitor is lost there is nothing to ask.
        if (port_.PortOpen()) port_.SendCommand("R");
    } catch (const std::exception& error) {
        emit errorOccurred(QString::fromUtf8(error.what()));
    }
}

void MonitorSession::receptionTick() {
    try {
        // One time serves the whole tick, so its steps agree on how long a silence or a trouble
        // has lasted.
        const LinkWatch::Time now = env_.steadyNow();
        if (link_.state() == LinkState::Lost) {
            searchMonitor(now);
        } else {
            const std::optional<Reading> reading = receiver_.tick();
            if (port_.PortOpen()) watchDevice(now, receiver_.callFailed());
            // The state is asked again because watchDevice comes in between: if the link is Lost
            // by now, the reading is dropped.
            if (reading && link_.state() != LinkState::Lost) {
                // Taken before heard(), which ends the silence; linkChanged then goes out once per
                // silence and not with each reading.
                const bool wasSilent = link_.state() == LinkState::NotAnswering;
                link_.heard(now);
                if (wasSilent) emit linkChanged(link_.state());
                takeReading(*reading);
            } else if (link_.silenceBegins(now, requestsRunning(), Timer1.period())) {
                // A silence breaks the run of answers that reArmMails measures.
                answeringSince_.reset();
                emit linkChanged(link_.state());
            }
        }
        sendLinkMailWhenDue(now);
    } catch (const std::exception& error) {
        emit errorOccurred(QString::fromUtf8(error.what()));
    }
}

void MonitorSession::takeReading(const Reading& reading) {
    TakenReading taken{reading.value, reading.text, env_.now(), ReadingState::VacuumOk};
    // Comes before judge(), so a warning that ends a long enough calm is judged with MailSent
    // already cleared.
    if (reArm_) reArmMails(taken.value);
    const Verdict verdict = evaluator_.judge(taken.value, settings_);
    // A fault outranks whatever state the verdict carries.
    taken.state = verdict.fault ? ReadingState::MonitorError : verdict.state;
    // Both failures are held back until readingTaken is out. A record that fails thus stops
    // neither the warning mail nor the display of the reading.
    const std::optional<QString> recordFailure = record(taken);
    const std::optional<QString> mailFailure =
        verdict.warningMailDue ? sendWarningMail(taken.text) : std::nullopt;
    if (verdict.fault) stopRequests();
    lastTaken_ = taken;
    emit readingTaken(taken);
    if (recordFailure) emit errorOccurred(*recordFailure);
    if (mailFailure) emit errorOccurred(*mailFailure);
}

std::optional<QString> MonitorSession::record(const TakenReading& taken) {
    if (!recorder_->recording()) return std::nullopt;
    try {
        recorder_->record(taken);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

// Needs reArm_ to be set. With ten minutes, a calm begun at 12:00 and ended by a warning at 12:12
// clears MailSent; a warning at 12:05 leaves it set, and the calm is counted anew from the next
// reading that is no warning. The link's mails go by the time of unbroken answers instead,
// whatever the readings say.
void MonitorSession::reArmMails(int value) {
    const LinkWatch::Time now = env_.steadyNow();
    if (!answeringSince_) answeringSince_ = now;
    if (now - *answeringSince_ >= *reArm_) link_.reArmMails();
    if (!evaluator_.MailSent) return;
    if (!VacuumRule::isWarning(value, settings_.WLevel)) {
        // Only the first calm reading sets the start; later ones must not move it.
        if (!calmSince_) calmSince_ = now;
        return;
    }
    if (calmSince_ && now - *calmSince_ >= *reArm_) evaluator_.MailSent = false;
    calmSince_.reset();
}

WarningRecipient MonitorSession::warningRecipient() const {
    return {settings_.EMName, settings_.EMAdd, deviceSerial_};
}

void MonitorSession::sendNoticeMail(const std::string& subject, const std::string& text,
                                    WarningSender::Finished finished) {
    // With e-mail switched off, `finished` is never called. Unlike in sendWarningMail, a raise
    // from the sender goes on to the caller.
    if (!settings_.UseEM) return;
    WarningRecipient to = warningRecipient();
    to.subject = subject;
    sender_->SendEmail(to, text, std::move(finished));
}

// The server's answer comes later; a failure is reported then.
std::optional<QString> MonitorSession::sendWarningMail(const std::string& readingText) {
    // Marked before the sender is called, so that a failure, whether raised at once or told later,
    // finds the mail started.
    evaluator_.warningMailStarted();
    try {
        sender_->SendEmail(warningRecipient(), ReadingEvaluator::warningText(readingText),
                           [this](const std::optional<std::string>& error) {
                               if (!error) {
                                   evaluator_.warningMailSent();
                                   return;
                               }
                               evaluator_.warningMailFailed();
                               emit errorOccurred(QString::fromUtf8(*error));
                           });
    } catch (const std::exception& error) {
        evaluator_.warningMailFailed();
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

// Leaves state_ as it is and sends no stateChanged, unlike stopMonitoring.
void MonitorSession::stopRequests() {
    Timer1.setEnabled(false);
    emit requestsStopped();
}

std::string MonitorSession::logFilePath() const {
    return dataLogPath(env_.logDirectory, logFileName_);
}

LogFormat MonitorSession::logFormat() const {
    return {settings_.UseTimeStamp, settings_.Separator, env_.timeSeparator};
}

void MonitorSession::startLog() {
    // The name comes first because logFilePath() is built from it. If the start raises, logStarted
    // is not sent; if the header fails, the log has already been announced and stays open.
    logFileName_ = LogFormat::fileName(env_.now());
    log_.start(logFilePath(), logFormat());
    emit logStarted(QString::fromLatin1(logFileName_));
    log_.writeHeader(logFormat().header(AppVersion, deviceSerial_));
}

void MonitorSession::stopLog() {
    // Sent before the close, which may raise, so listeners hear of the stop either way.
    emit logStopped();
    log_.stop();
}

void MonitorSession::close() {
    // The timers stop first, so no later tick finds the port closed. The log comes last because
    // its close can raise, and by then the sender and the port are done with.
    Timer2.setEnabled(false);
    Timer1.setEnabled(false);
    // The program ends; a server that keeps it waiting gets no say in that.
    sender_->abandon();
    port_.CloseMonitor();
    if (logging()) log_.stop();
}

}  // namespace pravolix
