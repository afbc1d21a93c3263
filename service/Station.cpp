/*
 * Runs one monitor: the session takes the readings, and the station passes them to the data log,
 * the report, the broker and the viewers. The session reaches the station by signals and, for the
 * log, through write(). Requests stop in two ways: after a fault a timer starts them again, while
 * an operator's stop lasts until they are switched on and sets reminders going. The constructor
 * makes no broker connection; startPublishing() or reconfigure() does.
 */
#include "Station.h"

#include "AppConstants.h"
#include "Credentials.h"
#include "VacuumRule.h"

namespace pravolix::service {

Station::Station(std::string serial, d2xx::Functions d2xx, const ServiceConfig& config,
                 StationClocks clocks, std::shared_ptr<StationReport> report,
                 std::shared_ptr<RepeatedFailures> failures)
    : serial_(std::move(serial)),
      log_(config.service.LogDir, serial_, AppVersion),
      report_(std::move(report)),
      failures_(std::move(failures)),
      now_(clocks.now),
      steadyNow_(clocks.steadyNow) {
    MonitorSession::Environment environment;
    environment.d2xx = d2xx;
    // The initialisers above copied both clocks into the station's own members, so they may be
    // moved away here.
    environment.now = std::move(clocks.now);
    environment.steadyNow = std::move(clocks.steadyNow);
    environment.tickTimers = Qt::CoarseTimer;
    session_ = std::make_unique<MonitorSession>(std::move(environment));
    session_->setRecorder(this);
    // The session takes ownership of the mailer; mailer_ is a plain pointer kept for reconfigure()
    // and remind(), valid only while the session holds the mailer.
    auto mailer = std::make_unique<StationMailer>(config.mail, config.mailPassword);
    mailer_ = mailer.get();
    session_->setWarningSender(std::move(mailer));
    // Before the station's own connections, so that a run a fault ends is
    // told before the fault.
    runs_ = new SessionRuns(*session_, {});
    connect(runs_, &SessionRuns::runEnded, this, &Station::runEnded);
    connect(runs_, &SessionRuns::slowRun, this, &Station::slowRun);
    connect(runs_, &SessionRuns::referenceNews, this,
            [this](const QString& line) { journal(Priority::Notice, line); });
    connect(runs_, &SessionRuns::errorOccurred, this, [this](const QString& message) {
        failures_->failed("slow-mail:" + serial_, name() + QStringLiteral(": ") + message);
    });
    // Needs session_ and runs_ in place, as it writes into both.
    applySettings(config);

    remind_.setSingleShot(true);
    remind_.setTimerType(Qt::CoarseTimer);
    connect(&remind_, &QTimer::timeout, this, &Station::remind);
    resume_.setSingleShot(true);
    // Ends the pause that faulted() began. The reminder needs no clearing here, because faulted()
    // has already done it.
    connect(&resume_, &QTimer::timeout, this, [this] {
        journal(Priority::Notice,
                name() + QStringLiteral(": requests start again after the fault"));
        report_->setRunning();
        session_->startMonitoring();
        publishState();
        tellViewers();
    });
    connect(session_.get(), &MonitorSession::readingTaken, this, &Station::taken);
    connect(session_.get(), &MonitorSession::linkChanged, this, &Station::linkChanged);
    connect(session_.get(), &MonitorSession::requestsStopped, this, &Station::faulted);
    connect(session_.get(), &MonitorSession::errorOccurred, this, [this](const QString& message) {
        failures_->failed(failureKind(message), name() + QStringLiteral(": ") + message);
    });
}

Station::~Station() = default;

// Shared by the constructor and reconfigure(). The reminder is scheduled again at the end because
// a new StopRemind can move the due time of a stop already on record.
void Station::applySettings(const ServiceConfig& config) {
    session_->settings() = config.monitoring;
    session_->setRequestInterval(config.monitoring.Interval);
    session_->setMailReArm(std::chrono::minutes(config.service.ReArm));
    runs_->setSetup({config.runs, config.references});
    log_.setFormat(LogFormat{config.monitoring.UseTimeStamp, config.monitoring.Separator, ':'});
    reminder_.setAfter(std::chrono::minutes(config.service.StopRemind));
    scheduleReminder();
}

// Replaces the publisher, giving the old one no time to finish its work. With UseMQ off broker_
// stays null, which is why its users test it first.
void Station::startPublishing(const ServiceConfig& config) {
    if (broker_) broker_->publisher().finish(std::chrono::milliseconds(0));
    broker_.reset();
    network_ = config.network;
    if (!network_.UseMQ) return;
    if (!network_.MQUser.empty() && !config.mqttPassword)
        journal(Priority::Warning,
                name() + QStringLiteral(": the credential %1 is missing (LoadCredential=%1:...); "
                                        "the broker is asked without a password")
                             .arg(QString::fromLatin1(kMqttPasswordCredential)));
    // Built here and copied into the callback along with the shared failures_, so the publisher's
    // thread reads no member of the station.
    const std::string kind = "broker:" + serial_;
    const QString where = QStringLiteral("%1: the broker %2:%3")
                              .arg(name(), QString::fromStdString(network_.MQHost))
                              .arg(network_.MQPort);
    broker_ = std::make_unique<BrokerStation>(
        BrokerStation::Setup{network_, serial_, config.mqttPassword.value_or(""),
                             config.monitoring.Interval, {}},
        // On the publisher's thread: the journal takes lines from any thread.
        [failures = failures_, kind, where](mqtt::BrokerLink link, const std::string& reason) {
            if (link == mqtt::BrokerLink::Unreachable)
                failures->failed(kind, where + QStringLiteral(" cannot be reached: ") +
                                           QString::fromStdString(reason));
            else if (link == mqtt::BrokerLink::Connected)
                failures->over(kind, where + QStringLiteral(" is reached"));
        });
    // Tells the new publisher the present state at once, rather than at the next change of link or
    // requests.
    publishState();
}

// On false nothing has been reported or told. On success the report is set before tellViewers(),
// which takes its summary from it.
bool Station::start() {
    if (!session_->connectTo(serial_)) return false;
    session_->startMonitoring();
    report_->setRunning();
    journal(Priority::Info, name() + QStringLiteral(": monitoring"));
    publishState();
    tellViewers();
    return true;
}

// The monitor stays open: only the settings, the mail server and the broker connection are
// replaced.
void Station::reconfigure(const ServiceConfig& config) {
    applySettings(config);
    mailer_->setServer(config.mail, config.mailPassword);
    startPublishing(config);
}

void Station::taken(const TakenReading& reading) {
    report_->setReading(reading);
    if (broker_) broker_->publishReading(reading);
    const bool warning = reading.state == ReadingState::VacuumWarning;
    // Only a change is journalled: warning, warning, ok gives one warning line and one notice.
    if (warning && !warning_)
        journal(Priority::Warning,
                name() + QStringLiteral(": vacuum warning, %1 mm Hg above the warning level %2")
                             .arg(QString::fromStdString(reading.text))
                             .arg(session_->settings().WLevel));
    else if (!warning && warning_ && reading.state == ReadingState::VacuumOk)
        journal(Priority::Notice, name() + QStringLiteral(": vacuum back at %1 mm Hg")
                                               .arg(QString::fromStdString(reading.text)));
    // A monitor error leaves the flag as it was, so warning, error, warning is journalled as one
    // warning, not two.
    if (reading.state != ReadingState::MonitorError) warning_ = warning;
    tellViewers(reading);
}

void Station::runEnded(const JudgedRun& run) {
    journal(Priority::Info, name() + QStringLiteral(": ") + QString::fromStdString(runLine(run)));
    if (broker_) broker_->publishRun(run);
    tellViewers(std::nullopt, run);
}

void Station::slowRun(const SlowRun& slow, const QString& line) {
    journal(Priority::Warning, line);
    if (broker_) broker_->publishSlowRun(slow);
}

// The message is part of the key, so write() gets the same key from an exception's text as
// errorOccurred does from an equal message. That lets a later success end the very failure that
// was told.
std::string Station::failureKind(const QString& message) const {
    return "session:" + serial_ + ":" + message.toStdString();
}

// Notes the failure and throws it on, since the session has to see it too. The kinds noted pile up
// until a write succeeds.
void Station::write(const TakenReading& reading, bool stateChanged) {
    try {
        log_.write(reading.text, reading.time, stateChanged);
    } catch (const std::exception& error) {
        // The session tells it (errorOccurred); the journal's line comes from there.
        logFailures_.insert(failureKind(QString::fromUtf8(error.what())));
        throw;
    }
    // Reached only after a successful write. If two different errors came before it, both are
    // reported over here.
    for (const std::string& kind : logFailures_)
        failures_->over(kind, name() + QStringLiteral(": the data log is written"));
    logFailures_.clear();
}

void Station::linkChanged(LinkState link) {
    report_->setLink(link);
    switch (link) {
        case LinkState::NotAnswering:
            journal(Priority::Err, name() + QStringLiteral(": no reply"));
            break;
        case LinkState::Lost:
            journal(Priority::Err, name() + QStringLiteral(": monitor lost"));
            break;
        case LinkState::Answering:
            journal(Priority::Notice, name() + QStringLiteral(": answering again"));
            break;
    }
    publishState();
    tellViewers();
}

void Station::faulted() {
    // No person stopped it: nobody is reminded, the pause ends on its own.
    report_->setStopped({}, now_());
    reminder_.cleared();
    remind_.stop();
    journal(Priority::Err, name() + QStringLiteral(": monitor error (a reading below %1 mm Hg); "
                                                   "requests stopped")
                                        .arg(VacuumRule::kFaultThreshold));
    publishState();
    // Requests start again after this wait unless setRequests() or stop() stops the timer first.
    resume_.start(kResumeAfterFault);
    tellViewers();
}

// The new receiver hears the present state at once, without waiting for a change. An empty
// function turns the news off.
void Station::setViewerNews(std::function<void(const StationNews&)> news) {
    viewerNews_ = std::move(news);
    tellViewers();
}

// `who` goes to the report and the journal, `user` to the reminder.
void Station::setRequests(bool on, const std::string& user, const std::string& who) {
    // The operator's word stands over the pause after a fault.
    resume_.stop();
    if (on) {
        session_->startMonitoring();
        report_->setRunning();
        reminder_.cleared();
    } else {
        // Stopped at 10:00 and again at 10:30, the report keeps 10:00 and the first name, while
        // the journal gets a line for each. After a fault, which clears the reminder, a stop is
        // recorded as the operator's.
        session_->stopMonitoring();
        // A second stop leaves the first on record: its reminders keep their hour.
        if (!reminder_.active()) {
            // One wall-clock time for the report and the reminder, so both name the same moment.
            // The steady time beside it is what the wait is measured by, so setting the clock does
            // not shift it.
            const QDateTime at = now_();
            report_->setStopped(who, at);
            reminder_.stopped(user, at, steadyNow_());
        }
    }
    scheduleReminder();
    journal(Priority::Notice,
            name() + QStringLiteral(": requests %1 by %2 through the viewer interface")
                         .arg(on ? QStringLiteral("started") : QStringLiteral("stopped"),
                              QString::fromStdString(who)));
    publishState();
    tellViewers();
}

// Brings the timer in line with the reminder: set to the wait still left, or stopped when none is
// pending. To be called after each change to reminder_.
void Station::scheduleReminder() {
    const auto wait = reminder_.dueIn(steadyNow_());
    if (wait)
        remind_.start(*wait);
    else
        remind_.stop();
}

void Station::remind() {
    const auto now = steadyNow_();
    // A coarse Qt timer may be off by about 5 %, so a wait of 60 minutes can end some 3 minutes
    // early. The timer is then set again for the rest.
    if (!reminder_.due(now)) {
        scheduleReminder();
        return;
    }
    // Moved on and scheduled before the mail goes out, so a failed mail does not hold up the next
    // reminder.
    reminder_.reminded(now);
    scheduleReminder();
    const std::string text = reminder_.text(serial_);
    journal(Priority::Warning, QString::fromStdString(text));
    const Settings& settings = session_->settings();
    if (!settings.UseEM) return;
    // Through the station's mailer, whose send runs on a thread of its own.
    const auto failed = [failures = failures_, kind = "reminder:" + serial_,
                         where = name()](const std::optional<std::string>& error) {
        if (error)
            failures->failed(kind, where + QStringLiteral(": the reminder e-mail failed: ") +
                                       QString::fromStdString(*error));
    };
    // Sending can fail by an exception here or later through the callback; both use the same kind.
    // The callback holds copies and a shared pointer, not the station itself.
    try {
        mailer_->SendEmail({settings.EMName, settings.EMAdd, serial_}, text, failed);
    } catch (const std::exception& error) {
        failed(std::string(error.what()));
    }
}

// Builds the whole view anew from the session, the log and the report, so callers update those
// first. Without a new reading, view.last repeats the previous one while news.reading stays empty,
// which keeps an old reading from passing as new.
void Station::tellViewers(const std::optional<TakenReading>& reading,
                          const std::optional<JudgedRun>& run) {
    if (!viewerNews_) return;
    StationNews news;
    news.view.serial = serial_;
    news.view.link = session_->link();
    news.view.requests = session_->timer1().enabled();
    // While the log has no valid day, the path given is today's.
    news.view.log = log_.pathFor(log_.day().isValid() ? log_.day() : QDate::currentDate());
    news.view.summary = report_->summary().toStdString();
    news.view.last = reading ? reading : lastReading_;
    if (reading) lastReading_ = reading;
    news.reading = reading;
    news.run = run;
    viewerNews_(news);
}

// Reads the link and the requests' timer as they are now, so monitoring must be started or stopped
// before the call.
void Station::publishState() {
    if (broker_)
        broker_->publishState(stationState(true, session_->link(), session_->timer1().enabled()));
}

// The timers go first, so neither a restart nor a reminder comes during the close. Session and log
// each have their own try: an error is journalled and the remaining steps still run.
void Station::stop(std::chrono::milliseconds budget) {
    resume_.stop();
    remind_.stop();
    try {
        session_->close();
    } catch (const std::exception& error) {
        journal(Priority::Err, name() + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
    try {
        log_.close();
    } catch (const std::exception& error) {
        journal(Priority::Err, name() + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
    // Comes before the broker's finish, so a run that ends here can still be published through
    // runEnded(). The budget is given to that finish alone.
    runs_->requestsStopped();
    if (broker_) broker_->publisher().finish(budget);
}

}  // namespace pravolix::service
