#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "D2XXUnit.h"
#include "LinkWatch.h"
#include "LogFormat.h"
#include "MonitorPort.h"
#include "MonitorReceiver.h"
#include "MonitorState.h"
#include "OnDemandLog.h"
#include "PeriodicTimer.h"
#include "ReadingEvaluator.h"
#include "ReadingRecorder.h"
#include "Settings.h"
#include "TakenReading.h"
#include "WarningSender.h"

namespace pravolix {

// The monitoring of one monitor, without a window: it owns the device, the
// request and reception timers, the evaluation, the data log and the warning
// sender, and reports what happens as signals. Errors of its own ticks come
// out as `errorOccurred`; the calls a window makes raise them instead.
//
// The road of one reading (`receptionTick`, then `takeReading`), top-down:
// MonitorReceiver reads the device and cuts a line into a Reading; the link
// watch hears it; ReadingEvaluator gives the verdict; its log record is
// written; the warning e-mail is started when due; a fault stops the
// requests; then one `readingTaken` goes out. Whatever the log or the mail
// server does, every step runs: a record or an e-mail that fails is told as
// `errorOccurred` once the reading's road is done. E-mails go out while the
// ticks go on; a failed one comes back as `errorOccurred` when its send ends.
class MonitorSession : public QObject {
    Q_OBJECT

public:
    struct Environment {
        d2xx::Functions d2xx;
        MonitorPort::Sleep sleep;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::function<LinkWatch::Time()> steadyNow = [] { return LinkWatch::Clock::now(); };
        // Folder of the data logs; empty for the process's current directory.
        std::string logDirectory;
        char timeSeparator = ':';
        // Of the request and reception timers. The window keeps each on its
        // own beat; the service lets Qt line them up with the thread's other
        // timers, one wake-up for several.
        Qt::TimerType tickTimers = Qt::PreciseTimer;
        // Puts the window's log on the disk; the process's own when empty.
        std::shared_ptr<LogSync> logSync;
    };

    explicit MonitorSession(Environment environment, QObject* parent = nullptr);
    ~MonitorSession() override;

    // The settings in force; listeners read WLevel and Delay here.
    const pravolix::Settings& settings() const { return settings_; }
    pravolix::Settings& settings() { return settings_; }
    void setRequestInterval(std::uint32_t milliseconds) { Timer1.setPeriod(milliseconds); }
    void setWarningSender(std::unique_ptr<WarningSender> sender);
    // Where readings are written instead of the log the window starts and
    // stops; it must outlive the session. Null goes back to that log.
    void setRecorder(ReadingRecorder* recorder) { recorder_ = recorder ? recorder : &log_; }
    // Off unless set: each e-mail (warning, not answering, lost) goes once per
    // run, as the window wants. With a period, a warning e-mail is due again
    // once the readings have stayed at or below the warning level that long,
    // and the link e-mails once the monitor has answered that long.
    void setMailReArm(std::optional<std::chrono::milliseconds> calmFor) { reArm_ = calmFor; }

    // An e-mail of its own to the warning e-mail's recipient (a slow
    // pump-down), through the same sender, under `subject`: the warning
    // e-mail's once-per-run rule is neither used up nor waited for. Nothing
    // with UseEM off. Raises when the send cannot start; else `finished`
    // comes later, as WarningSender says.
    void sendNoticeMail(const std::string& subject, const std::string& text,
                        WarningSender::Finished finished);

    // Only while no monitor is open.
    std::vector<MonitorEntry> listMonitors() { return port_.ListMonitors(); }
    // Opens and sets up the monitor, then "S20", reception on, "V". False,
    // with nothing else changed, when the open fails.
    bool connectTo(const std::string& serial);
    void startMonitoring();
    void stopMonitoring();
    void requestTick();    // Timer1: asks for a reading
    void receptionTick();  // Timer2: takes at most one line
    // Raise with the operating system's reason.
    void startLog();
    void stopLog();
    // Both timers off, the monitor closed, an open log closed. May raise
    // after the monitor has been closed.
    void close();

    MonitorState state() const { return state_; }
    LinkState link() const { return link_.state(); }
    const std::string& deviceSerial() const { return deviceSerial_; }
    bool logging() const { return log_.recording(); }
    const std::string& logFileName() const { return logFileName_; }
    // Where the open or last log is, relative to the current folder.
    std::string logFilePath() const;
    const PeriodicTimer& timer1() const { return Timer1; }
    const PeriodicTimer& timer2() const { return Timer2; }
    const ReadingEvaluator& evaluator() const { return evaluator_; }
    MonitorReceiver& receiver() { return receiver_; }

    // The body of the e-mail sent when the monitor has not answered, or has
    // been lost, for a minute.
    static std::string linkMailText(LinkState link, const std::optional<TakenReading>& last);

signals:
    void connected(const QString& serial);
    void stateChanged(pravolix::MonitorState state);
    // Once per reading line, judged whatever its record or e-mail did.
    void readingTaken(const pravolix::TakenReading& reading);
    void requestsStopped();
    // The monitor stopped answering, was lost, or is heard again.
    void linkChanged(pravolix::LinkState link);
    void logStarted(const QString& fileName);
    void logStopped();
    void errorOccurred(const QString& message);

private:
    void takeReading(const Reading& reading);
    // The one rule for a failed record: the failure's text, told after the reading's road.
    std::optional<QString> record(const TakenReading& taken);
    LogFormat logFormat() const;
    void watchDevice(LinkWatch::Time now, bool callFailed);
    void loseMonitor(LinkWatch::Time now);
    void searchMonitor(LinkWatch::Time now);
    bool deviceListed();
    void sendLinkMailWhenDue(LinkWatch::Time now);
    bool requestsRunning() const { return Timer1.enabled() && Timer1.firing(); }

    WarningRecipient warningRecipient() const;
    // The failure's text when the e-mail cannot even start.
    std::optional<QString> sendWarningMail(const std::string& readingText);
    void stopRequests();
    void reArmMails(int value);

    Environment env_;
    pravolix::Settings settings_;
    D2XXUnit unit_;
    MonitorPort port_;
    MonitorReceiver receiver_;
    ReadingEvaluator evaluator_;
    OnDemandLog log_;
    ReadingRecorder* recorder_ = &log_;
    std::unique_ptr<WarningSender> sender_;
    PeriodicTimer Timer1;
    PeriodicTimer Timer2;
    LinkWatch link_;

    MonitorState state_ = MonitorState::NotConnected;
    std::string deviceSerial_;
    std::string logFileName_;
    std::optional<TakenReading> lastTaken_;
    // A "not answering" or "lost" e-mail is on its way.
    bool linkMailSending_ = false;
    std::optional<std::chrono::milliseconds> reArm_;
    // Since when the readings stay at or below the warning level, and since
    // when the monitor answers without a break, while re-arming is on.
    std::optional<LinkWatch::Time> calmSince_;
    std::optional<LinkWatch::Time> answeringSince_;
};

}  // namespace pravolix
