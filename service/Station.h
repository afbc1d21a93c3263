#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "D2xxFunctions.h"
#include "DailyLog.h"
#include "Journal.h"
#include "LinkWatch.h"
#include "MonitorSession.h"
#include "BrokerStation.h"
#include "ReadingRecorder.h"
#include "ServiceConfig.h"
#include "StationMailer.h"
#include "StationNews.h"
#include "StationReport.h"
#include "SessionRuns.h"
#include "StopReminder.h"

namespace pravolix::service {

// The clocks a station reads; tests bring their own.
struct StationClocks {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<LinkWatch::Time()> steadyNow = [] { return LinkWatch::Clock::now(); };
};

// One monitor watched without a screen, living on its monitoring thread: the
// window's session (requests, readings, No Reply and Lost), the day's data
// log, the e-mails and the station on the broker. Each event is one journal
// line; readings go to the log and the broker only. The session writes each
// reading into the day's log through this station, by the window's rule for
// a failed record; a failure that repeats gets a bounded number of lines.
class Station : public QObject, private ReadingRecorder {
public:
    Station(std::string serial, d2xx::Functions d2xx, const ServiceConfig& config,
            StationClocks clocks, std::shared_ptr<StationReport> report,
            std::shared_ptr<RepeatedFailures> failures);
    ~Station() override;

    // Opens the monitor and starts the requests; false when it cannot be opened.
    bool start();
    // The station on the broker, when the settings ask for it; after start(),
    // so the broker's link never holds up READY=1.
    void publish(const ServiceConfig& config) { startPublishing(config); }
    // New settings: the session's, the mail server's, the broker's; the open
    // log stays open.
    void reconfigure(const ServiceConfig& config);
    // Requests stop, the log is closed, the broker gets what waits and
    // "offline" within `budget`.
    void stop(std::chrono::milliseconds budget);

    // Where the station's news for the viewers goes (on this thread; the
    // callee hands it over); tells how it stands at once.
    void setViewerNews(std::function<void(const StationNews&)> news);
    // A viewer's stop or start of the requests, one journal line naming `who`
    // ("alice (uid 1000)"); a reminder names `user` ("alice").
    void setRequests(bool on, const std::string& user, const std::string& who);

    // The runs its logs held before the start, cut at `warningLevel`: the
    // baseline is made of them until live runs follow.
    void seedRuns(std::vector<Run> runs, std::uint16_t warningLevel) {
        runs_->seed(std::move(runs), warningLevel);
    }

    MonitorSession& session() { return *session_; }
    const DailyLog& log() const { return log_; }

    // After a fault the requests stop, as in the window; a service nobody
    // watches asks again after this pause instead of going blind.
    static constexpr std::chrono::seconds kResumeAfterFault{60};

private:
    void applySettings(const ServiceConfig& config);
    void startPublishing(const ServiceConfig& config);
    void taken(const TakenReading& reading);
    void linkChanged(LinkState link);
    void faulted();
    // A pump-down ended: one journal line and the broker's retained run topic.
    void runEnded(const JudgedRun& run);
    // A run under way told slow: one journal line and the broker's slow
    // topic (its e-mail is SessionRuns').
    void slowRun(const SlowRun& slow, const QString& line);
    bool recording() const override { return true; }
    void write(const TakenReading& reading, bool stateChanged) override;
    std::string failureKind(const QString& message) const;
    void publishState();
    void scheduleReminder();
    void remind();
    void tellViewers(const std::optional<TakenReading>& reading = std::nullopt,
                     const std::optional<JudgedRun>& run = std::nullopt);
    QString name() const { return QString::fromStdString(serial_); }

    std::string serial_;
    // Before the session, which writes into it until it goes.
    DailyLog log_;
    // The log's failures told so far, until a record is written again.
    std::set<std::string> logFailures_;
    std::unique_ptr<MonitorSession> session_;
    StationMailer* mailer_ = nullptr;  // owned by the session
    std::unique_ptr<BrokerStation> broker_;
    PlantNetworkSettings network_;
    std::shared_ptr<StationReport> report_;
    std::shared_ptr<RepeatedFailures> failures_;
    std::function<QDateTime()> now_;
    std::function<LinkWatch::Time()> steadyNow_;
    StopReminder reminder_;
    QTimer remind_;
    std::function<void(const StationNews&)> viewerNews_;
    std::optional<TakenReading> lastReading_;
    SessionRuns* runs_ = nullptr;  // a child of the session
    QTimer resume_;
    bool warning_ = false;
};

}  // namespace pravolix::service
