#include "Station.h"

#include "AppConstants.h"
#include "Credentials.h"
#include "Payloads.h"
#include "PublishingValues.h"
#include "VacuumRule.h"

namespace pravolix::service {

Station::Station(std::string serial, d2xx::Functions d2xx, const ServiceConfig& config,
                 StationClocks clocks, std::shared_ptr<StationReport> report,
                 std::shared_ptr<RepeatedFailures> failures)
    : serial_(std::move(serial)),
      log_(config.service.LogDir, serial_, AppVersion),
      report_(std::move(report)),
      failures_(std::move(failures)) {
    MonitorSession::Environment environment;
    environment.d2xx = d2xx;
    environment.now = std::move(clocks.now);
    environment.steadyNow = std::move(clocks.steadyNow);
    environment.tickTimers = Qt::CoarseTimer;
    session_ = std::make_unique<MonitorSession>(std::move(environment));
    auto mailer = std::make_unique<StationMailer>(config.mail, config.mailPassword);
    mailer_ = mailer.get();
    session_->setWarningSender(std::move(mailer));
    applySettings(config);

    resume_.setSingleShot(true);
    connect(&resume_, &QTimer::timeout, this, [this] {
        journal(Priority::Notice,
                name() + QStringLiteral(": requests start again after the fault"));
        fault_ = false;
        report_->setFault(false);
        session_->startMonitoring();
        publishState();
        tellViewers();
    });
    connect(session_.get(), &MonitorSession::readingTaken, this, &Station::taken);
    connect(session_.get(), &MonitorSession::linkChanged, this, &Station::linkChanged);
    connect(session_.get(), &MonitorSession::requestsStopped, this, &Station::faulted);
    connect(session_.get(), &MonitorSession::errorOccurred, this, [this](const QString& message) {
        failures_->failed("session:" + serial_ + ":" + message.toStdString(),
                          name() + QStringLiteral(": ") + message);
    });
}

Station::~Station() = default;

void Station::applySettings(const ServiceConfig& config) {
    session_->settings() = config.monitoring;
    session_->setRequestInterval(config.monitoring.Interval);
    session_->setMailReArm(std::chrono::minutes(config.service.ReArm));
    log_.setFormat(LogFormat{config.monitoring.UseTimeStamp, config.monitoring.Separator, ':'});
}

void Station::startPublishing(const ServiceConfig& config) {
    if (publisher_) publisher_->finish(std::chrono::milliseconds(0));
    publisher_.reset();
    network_ = config.network;
    if (!network_.UseMQ) return;
    if (!network_.MQUser.empty() && !config.mqttPassword)
        journal(Priority::Warning,
                name() + QStringLiteral(": the credential %1 is missing (LoadCredential=%1:...); "
                                        "the broker is asked without a password")
                             .arg(QString::fromLatin1(kMqttPasswordCredential)));
    const std::string station = stationName(network_, serial_);
    const auto topics = mqtt::StationTopics::make(network_.MQPrefix, station);
    const std::string kind = "broker:" + serial_;
    const QString where = QStringLiteral("%1: the broker %2:%3")
                              .arg(name(), QString::fromStdString(network_.MQHost))
                              .arg(network_.MQPort);
    publisher_ = std::make_unique<mqtt::Publisher>(
        brokerOptions(network_, config.mqttPassword.value_or(""), station), topics,
        mqtt::discoveryPayload(topics, station, serial_, config.monitoring.Interval),
        // On the publisher's thread: the journal takes lines from any thread.
        [failures = failures_, kind, where](mqtt::BrokerLink link, const std::string& reason) {
            if (link == mqtt::BrokerLink::Unreachable)
                failures->failed(kind, where + QStringLiteral(" cannot be reached: ") +
                                           QString::fromStdString(reason));
            else if (link == mqtt::BrokerLink::Connected)
                failures->over(kind, where + QStringLiteral(" is reached"));
        });
    publishState();
}

bool Station::start() {
    if (!session_->connectTo(serial_)) return false;
    session_->startMonitoring();
    journal(Priority::Info, name() + QStringLiteral(": monitoring"));
    publishState();
    tellViewers();
    return true;
}

void Station::reconfigure(const ServiceConfig& config) {
    applySettings(config);
    mailer_->setServer(config.mail, config.mailPassword);
    startPublishing(config);
}

void Station::taken(const TakenReading& reading) {
    writeLog(reading);
    report_->setReading(reading);
    if (publisher_)
        publisher_->publishReading(mqtt::readingPayload(readingMessage(reading, serial_)));
    const bool warning = reading.state == ReadingState::VacuumWarning;
    if (warning && !warning_)
        journal(Priority::Warning,
                name() + QStringLiteral(": vacuum warning, %1 mm Hg above the warning level %2")
                             .arg(QString::fromStdString(reading.text))
                             .arg(session_->settings().WLevel));
    else if (!warning && warning_ && reading.state == ReadingState::VacuumOk)
        journal(Priority::Notice, name() + QStringLiteral(": vacuum back at %1 mm Hg")
                                               .arg(QString::fromStdString(reading.text)));
    if (reading.state != ReadingState::MonitorError) warning_ = warning;
    tellViewers(reading);
}

void Station::writeLog(const TakenReading& reading) {
    const std::string kind = "log:" + serial_ + ":";
    try {
        log_.write(reading.text, reading.time);
        failures_->over(kind, name() + QStringLiteral(": the data log is written"));
    } catch (const std::exception& error) {
        // The reading is judged, mailed and published all the same.
        const std::string why = error.what();
        const std::size_t reason = why.rfind(": ");
        failures_->failed(
            kind + (reason == std::string::npos ? why : why.substr(reason)),
            name() + QStringLiteral(": reading not logged: ") + QString::fromStdString(why));
    }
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
    fault_ = true;
    report_->setFault(true);
    journal(Priority::Err, name() + QStringLiteral(": monitor error (a reading below %1 mm Hg); "
                                                   "requests stopped")
                                        .arg(VacuumRule::kFaultThreshold));
    publishState();
    resume_.start(kResumeAfterFault);
    tellViewers();
}

void Station::setViewerNews(std::function<void(const StationNews&)> news) {
    viewerNews_ = std::move(news);
    tellViewers();
}

void Station::setRequests(bool on, const std::string& who) {
    // The operator's word stands over the pause after a fault.
    resume_.stop();
    if (on) {
        fault_ = false;
        report_->setFault(false);
        session_->startMonitoring();
    } else {
        session_->stopMonitoring();
    }
    journal(Priority::Notice,
            name() + QStringLiteral(": requests %1 by %2 through the viewer interface")
                         .arg(on ? QStringLiteral("started") : QStringLiteral("stopped"),
                              QString::fromStdString(who)));
    publishState();
    tellViewers();
}

void Station::tellViewers(const std::optional<TakenReading>& reading) {
    if (!viewerNews_) return;
    StationNews news;
    news.view.serial = serial_;
    news.view.link = session_->link();
    news.view.requests = session_->timer1().enabled();
    news.view.log = log_.pathFor(log_.day().isValid() ? log_.day() : QDate::currentDate());
    news.view.summary = report_->summary().toStdString();
    news.view.last = reading ? reading : lastReading_;
    if (reading) lastReading_ = reading;
    news.reading = reading;
    viewerNews_(news);
}

void Station::publishState() {
    if (publisher_) publisher_->publishState(StationReport::stateName(session_->link(), fault_));
}

void Station::stop(std::chrono::milliseconds budget) {
    resume_.stop();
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
    if (publisher_) publisher_->finish(budget);
}

}  // namespace pravolix::service
