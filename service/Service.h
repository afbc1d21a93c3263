#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "D2XXUnit.h"
#include "HistoryLoader.h"
#include "HomePost.h"
#include "MonitorPort.h"
#include "ServiceConfig.h"
#include "StationThread.h"
#include "ThreadInbox.h"
#include "ViewerHub.h"

namespace pravolix::service {

// The station service: finds the monitors (and those plugged in later),
// gives each a Station on a monitoring thread of its own, tells systemd it
// is ready, how things stand and that every monitoring loop still turns, and
// re-reads its settings on SIGHUP.
class Service : public QObject {
public:
    struct Options {
        d2xx::Functions d2xx;
        StationClocks clocks;
        std::chrono::milliseconds scanEvery{2000};
        std::chrono::milliseconds statusEvery{1000};
    };

    Service(ServiceConfig config, Options options);
    ~Service() override;

    // Lists the monitors and starts their stations; READY=1 once each has
    // been opened or found unopenable.
    void start();
    void reload();
    // Closes every station within `budget`; true when all ended in time.
    // The stations are dropped either way.
    bool stop(std::chrono::milliseconds budget);

    // The status line, e.g. "2 monitors: PV000001 742 mm Hg ok, PV000002 no reply".
    QString statusLine() const;
    StationThread* station(const std::string& serial);
    bool allLoopsTurning(std::chrono::milliseconds maxAge) const;

private:
    void scan();
    bool wanted(const std::string& serial) const;
    void addStation(const std::string& serial);
    void opened(const std::string& serial, bool success);
    void readyWhenAllStarted();
    void sendStatus();
    void pingWatchdog();
    void removeStation(const std::string& serial);
    bool commandStation(const std::string& serial, bool on, const PeerCredentials& peer,
                        std::function<void()> done);
    // The day before the station's live readings, from its logs, for the
    // viewers: what its log held before the station was made is noted at
    // once, and read once the station is open.
    void noteLogStart(const std::string& serial);
    void readBack(const std::string& serial);

    ServiceConfig config_;
    Options options_;
    std::shared_ptr<RepeatedFailures> failures_ =
        std::make_shared<RepeatedFailures>(Priority::Warning);
    D2XXUnit scanUnit_;
    MonitorPort scanPort_;
    // A child: the stations' news, on this thread; outlives the stations.
    ThreadInbox news_{this};
    std::map<std::string, std::unique_ptr<StationThread>> stations_;
    ViewerHub hub_;
    // The way home for the loader's readings: closed at the stop, so a
    // loader thread let go delivers nothing.
    HomePost home_{&news_};
    // The read-back under way for each station; a piece of an older one is dropped.
    std::map<std::string, std::uint64_t> readBacks_;
    std::map<std::string, HistoryLoader::Job> logStarts_;
    std::uint64_t lastReadBack_ = 0;
    HistoryLoader loader_;
    std::map<std::string, bool> starting_;
    // Serials already named in the journal: one that cannot be opened is
    // tried at every scan, but found only once.
    std::set<std::string> announced_;
    bool ready_ = false;
    QString lastStatus_;
    QTimer scanTimer_;
    QTimer statusTimer_;
    QTimer watchdogTimer_;
    std::chrono::milliseconds watchdogAge_{0};
};

}  // namespace pravolix::service
