/*
 * Runs one StationThread for each wanted monitor and ties them to the viewers' hub, the log
 * read-back and systemd. scan() adds stations, each reports through opened() whether its monitor
 * opened, and one that failed is removed so that a later scan can try again. Work for a station is
 * posted to its thread, and its answers come back through news_; the loader's results come back
 * through home_. The service is ready once starting_ is empty, and only then does the loader
 * begin.
 */
#include "Service.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

#include "DataLogFolder.h"
#include "LogFileSource.h"
#include "LogFormat.h"
#include "ProgramEnd.h"
#include "SettingsStore.h"
#include "SystemdNotify.h"

namespace pravolix::service {

// The later initialisers read config_ and options_ because the parameters have been moved from by
// then; both members must therefore be declared before those that use them.
Service::Service(ServiceConfig config, Options options)
    : config_(std::move(config)),
      options_(std::move(options)),
      scanUnit_(options_.d2xx),
      scanPort_(scanUnit_),
      hub_(
          config_.service.Socket.empty() ? kDefaultSocketPath : config_.service.Socket,
          [this](const std::string& serial, bool on, const PeerCredentials& peer,
                 std::function<void()> done) {
              return commandStation(serial, on, peer, std::move(done));
          },
          [] { return QDateTime::currentMSecsSinceEpoch(); }, this),
      loader_([home = home_, this](const HistoryLoader::Job& job,
                                   std::shared_ptr<const ReadingHistory> readings) {
          // On the loader's thread: the readings cross as a value no one else holds.
          home([this, job, readings] {
              // The token tells this read-back from an older one of the same serial. If the
              // station is removed while job 1 is read and comes back with job 2, the late
              // readings of job 1 do not match and are dropped.
              const auto found = readBacks_.find(job.serial);
              if (found != readBacks_.end() && found->second == job.token)
                  hub_.earlier(job.serial, *readings);
          });
      },
              [home = home_, this](const HistoryLoader::Job& job, std::vector<Run> runs) {
                  home([this, job, runs = std::move(runs)]() mutable {
                      // Besides the token, the station itself must still be there to take the
                      // runs. The warning level they were cut with goes along, since a reload may
                      // have changed config_ meanwhile.
                      const auto found = readBacks_.find(job.serial);
                      StationThread* thread = station(job.serial);
                      if (found == readBacks_.end() || found->second != job.token || !thread)
                          return;
                      // Crosses to the station's thread as a value no one else holds.
                      thread->post([runs = std::move(runs), level = job.warningLevel](
                                       Station& station) mutable {
                          station.seedRuns(std::move(runs), level);
                      });
                  });
              }) {
    hub_.setLogs(config_.service.LogDir, config_.monitoring.WLevel);
    scanTimer_.setInterval(options_.scanEvery);
    connect(&scanTimer_, &QTimer::timeout, this, &Service::scan);
    statusTimer_.setInterval(options_.statusEvery);
    connect(&statusTimer_, &QTimer::timeout, this, &Service::sendStatus);
    if (const auto period = watchdogPeriod()) {
        // Pings at a quarter of the period; a loop that has not turned for
        // half of it counts as hung.
        const auto period_ms = std::chrono::duration_cast<std::chrono::milliseconds>(*period);
        // With a watchdog period of 30 s, a loop may be silent for 15 s and the check runs every
        // 7.5 s. The lower bound of 1 ms matters for periods under 4 ms, whose quarter rounds to
        // 0.
        watchdogAge_ = period_ms / 2;
        watchdogTimer_.setInterval(std::max(period_ms / 4, std::chrono::milliseconds(1)));
        connect(&watchdogTimer_, &QTimer::timeout, this, &Service::pingWatchdog);
    }
}

// After an earlier stop() the stations are already gone, so there is none left to wait for.
Service::~Service() { stop(ProgramEnd::left()); }

void Service::start() {
    hub_.listen();
    scan();
    scanTimer_.start();
    statusTimer_.start();
    if (watchdogAge_.count() > 0) watchdogTimer_.start();
    // Covers a start that finds no monitor: with nothing in starting_, no opened() would come to
    // declare the service ready.
    readyWhenAllStarted();
}

// An empty list of serials means that every monitor found is wanted.
bool Service::wanted(const std::string& serial) const {
    const auto& serials = config_.service.Serials;
    return serials.empty() || std::find(serials.begin(), serials.end(), serial) != serials.end();
}

void Service::scan() {
    std::vector<MonitorEntry> found;
    try {
        found = scanPort_.ListMonitors();
    } catch (const std::exception& error) {
        failures_->failed("scan", QStringLiteral("Listing the monitors failed: ") +
                                      QString::fromUtf8(error.what()));
        // A failed listing leaves the running stations alone; the timer's next tick lists again.
        return;
    }
    // The scan only adds: a monitor missing from the list keeps its station. One still opening is
    // in stations_ too, so a slow open is not started twice.
    for (const MonitorEntry& monitor : found)
        if (wanted(monitor.serial) && !stations_.count(monitor.serial)) addStation(monitor.serial);
}

void Service::addStation(const std::string& serial) {
    // removeStation() leaves announced_ as it is, so a monitor that fails to open and is tried
    // again at each scan is announced once.
    if (announced_.insert(serial).second)
        journal(Priority::Info,
                QStringLiteral("Found the monitor %1").arg(QString::fromStdString(serial)));
    // Holds back readiness until opened() takes the entry out again.
    starting_[serial] = true;
    // Must come before the thread is made: once the station can write, the log's size would
    // include its own new readings, and viewers would get those twice, live and from the
    // read-back.
    noteLogStart(serial);
    stations_[serial] = std::make_unique<StationThread>(
        serial, options_.d2xx, config_, options_.clocks, failures_, [this, serial](bool success) {
            // On the station's thread: only hand the news over.
            news_.post([this, serial, success] { opened(serial, success); });
        });
    stations_[serial]->post([this](Station& station) {
        // On the station's thread: the news crosses as a value.
        station.setViewerNews([this](const StationNews& news) {
            news_.post([this, news] {
                // A station that was never opened, or is gone, tells nobody.
                if (stations_.count(news.view.serial) && !starting_.count(news.view.serial))
                    hub_.news(news);
            });
        });
    });
}

void Service::noteLogStart(const std::string& serial) {
    HistoryLoader::Job job;
    job.folder = config_.service.LogDir;
    job.serial = serial;
    job.warningLevel = config_.monitoring.WLevel;
    // One clock reading serves all three limits, so `from`, `until` and `lastDay` agree even when
    // the call falls on midnight.
    const QDateTime now = QDateTime::currentDateTime();
    job.from = now.toMSecsSinceEpoch() - StationHistory::kDayMs;
    job.until = now.toMSecsSinceEpoch();
    // The station writes into this day's log, or a later one, from now on.
    job.lastDay = now.date();
    try {
        job.lastDayBytes =
            wholeLinesSize(dataLogPath(job.folder, LogFormat::dailyFileName(serial, job.lastDay)));
    } catch (const std::exception&) {
        // Unreadable: the read-back tells why.
    }
    logStarts_[serial] = std::move(job);
}

// Hands the job noted by noteLogStart() to the loader. The note is used up, so a second call for
// the same start does nothing.
void Service::readBack(const std::string& serial) {
    const auto found = logStarts_.find(serial);
    if (found == logStarts_.end()) return;
    HistoryLoader::Job job = std::move(found->second);
    logStarts_.erase(found);
    // The number rises with each job and is shared by all serials, so a job never carries the mark
    // of an earlier one.
    job.token = ++lastReadBack_;
    readBacks_[serial] = job.token;
    loader_.load(std::move(job));
}

// Without the serial's entry in readBacks_, what the loader still delivers for it is dropped.
// starting_ is not touched here: opened() has already cleared it.
void Service::removeStation(const std::string& serial) {
    readBacks_.erase(serial);
    logStarts_.erase(serial);
    stations_.erase(serial);
    hub_.gone(serial);
}

// True means that the command is queued, not yet carried out; `done` follows once the station has
// taken it. On false `done` is never called, so the caller must answer the viewer itself. The
// peer's names are copied because the job runs later, on another thread.
bool Service::commandStation(const std::string& serial, bool on, const PeerCredentials& peer,
                             std::function<void()> done) {
    StationThread* thread = station(serial);
    if (!thread) return false;
    thread->post([this, on, user = peer.user, who = peer.who(),
                  done = std::move(done)](Station& station) {
        station.setRequests(on, user, who);
        // systemd's status line says it at once, not at the next beat.
        news_.post([this, done] {
            sendStatus();
            done();
        });
    });
    return true;
}

void Service::opened(const std::string& serial, bool success) {
    // Comes first because readyWhenAllStarted() below looks at what is left in starting_.
    starting_.erase(serial);
    if (success) {
        // Read back only after a successful open. After a failure the note is thrown away, and the
        // next attempt measures the log afresh.
        readBack(serial);
        failures_->over("open:" + serial,
                        QString::fromStdString(serial) + QStringLiteral(": the monitor opens"));
    } else {
        // Held by another program, perhaps: the next scan tries again.
        failures_->failed(
            "open:" + serial,
            QStringLiteral("%1: the monitor cannot be opened").arg(QString::fromStdString(serial)));
        removeStation(serial);
    }
    // A failed open counts as finished too, so a monitor held by another program does not keep the
    // service from becoming ready.
    readyWhenAllStarted();
    sendStatus();
}

void Service::readyWhenAllStarted() {
    // ready_ is never taken back: stations added by later scans do not announce readiness again.
    if (ready_ || !starting_.empty()) return;
    ready_ = true;
    sendStatus();
    journal(Priority::Info, QStringLiteral("Ready: ") + statusLine());
    notifyReady();
    // Only now the logs are read back: they never hold up the start.
    loader_.begin();
}

QString Service::statusLine() const {
    QStringList parts;
    for (const auto& [serial, station] : stations_)
        parts << QString::fromStdString(serial) + QStringLiteral(" ") + station->summary();
    const QString count = stations_.size() == 1
                              ? QStringLiteral("1 monitor")
                              : QStringLiteral("%1 monitors").arg(stations_.size());
    // Without stations the line reads "0 monitors, none found yet".
    if (parts.isEmpty()) return count + QStringLiteral(", none found yet");
    return count + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

void Service::sendStatus() {
    const QString status = statusLine();
    // Called at every tick and after events, but systemd hears only of a changed line.
    if (status == lastStatus_) return;
    lastStatus_ = status;
    notifyStatus(status);
}

bool Service::allLoopsTurning(std::chrono::milliseconds maxAge) const {
    // all_of is true for an empty set, so a service without any monitor still pings the watchdog.
    return std::all_of(stations_.begin(), stations_.end(),
                       [maxAge](const auto& entry) { return entry.second->loopTurning(maxAge); });
}

void Service::pingWatchdog() {
    // A hung monitoring thread stops the pings, and systemd restarts us.
    if (allLoopsTurning(watchdogAge_)) notifyWatchdog();
}

void Service::reload() {
    try {
        // If loading raises, the assignment does not happen and config_ stays whole.
        config_ = loadServiceConfig(config_.path);
    } catch (const std::exception& error) {
        journal(Priority::Err, QStringLiteral("The settings were not read again, the old ones "
                                              "stay in force: ") +
                                   QString::fromUtf8(error.what()));
        return;
    }
    hub_.setLogs(config_.service.LogDir, config_.monitoring.WLevel);
    // erase() returns the next entry, so the loop steps on itself only for a station that is kept.
    for (auto it = stations_.begin(); it != stations_.end();) {
        if (wanted(it->first)) {
            it->second->reconfigure(config_);
            ++it;
        } else {
            journal(
                Priority::Info,
                QStringLiteral("%1 is no longer watched").arg(QString::fromStdString(it->first)));
            // The steps of removeStation(), done on the iterator so that the loop can go on. The
            // station goes last because it->first, used by the lines before, lives in its entry.
            starting_.erase(it->first);
            readBacks_.erase(it->first);
            logStarts_.erase(it->first);
            hub_.gone(it->first);
            it = stations_.erase(it);
        }
    }
    journal(Priority::Notice,
            QStringLiteral("Settings read again from ") + QString::fromStdString(config_.path));
    // Picks up newly wanted serials at once instead of at the next tick.
    scan();
}

StationThread* Service::station(const std::string& serial) {
    const auto found = stations_.find(serial);
    return found == stations_.end() ? nullptr : found->second.get();
}

bool Service::stop(std::chrono::milliseconds budget) {
    // Closed before the loader is stopped, since a loader thread that is let go may still deliver
    // and its callbacks use this object.
    home_.close();
    loader_.stop();
    hub_.close();
    scanTimer_.stop();
    statusTimer_.stop();
    watchdogTimer_.stop();
    // The budget runs from here; the time the loader took to stop is not counted against it.
    const auto deadline = std::chrono::steady_clock::now() + budget;
    // Side by side: each station sends what waits to the broker at the same time.
    for (auto& [serial, station] : stations_) station->requestStop(lastSendBudget(budget));
    bool allEnded = true;
    for (auto& [serial, station] : stations_) {
        // The stations share one deadline: with a budget of 5 s, if the first takes 3 s, the
        // second has 2 s left. Past the deadline the wait is 0 rather than negative, and each
        // remaining station is still asked whether it has ended.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!station->waitStopped(std::max(left, std::chrono::milliseconds(0)))) {
            allEnded = false;
            journal(Priority::Err, QStringLiteral("%1: the monitoring thread did not end in time")
                                       .arg(QString::fromStdString(serial)));
        }
    }
    // One left behind is let go as it is dropped: its later jobs find no Station.
    stations_.clear();
    return allEnded;
}

}  // namespace pravolix::service
