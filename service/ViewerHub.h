#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HomePost.h"
#include "PeerCredentials.h"
#include "SpanReads.h"
#include "StationHistory.h"
#include "StationNews.h"
#include "ThreadInbox.h"
#include "ViewerDesk.h"
#include "ViewerMessages.h"

class QLocalServer;
class QTimer;

namespace pravolix::service {

class ViewerConnection;

// The stations as the service's viewers see them, on the service's thread:
// a local socket (0666; who may look is decided here, from the peer's
// credentials), one ViewerConnection per viewer, each station's last state
// and its readings of the last day. Stations reach it only through the
// service's inbox, as values.
class ViewerHub : public QObject, public ViewerDesk {
public:
    // Asks the station `serial` to start or stop its requests for `peer`;
    // `done` runs on this thread once it has. False: no such station.
    using Command = std::function<bool(const std::string& serial, bool on,
                                       const PeerCredentials& peer, std::function<void()> done)>;
    // Now, in ms since the epoch: the day of history counts back from it.
    using Clock = std::function<std::int64_t()>;
    // Viewers served at once; each holds up to two 16 KiB socket buffers, so a
    // crowd that comes and goes cannot swell the service. Those over it get
    // the busy line and the close.
    static constexpr std::size_t kMaxViewers = 64;
    // One user's viewers at most (by the kernel's uid), so that one user's
    // leaking script leaves room for root and the window.
    static constexpr std::size_t kMaxViewersPerUser = kMaxViewers / 4;

    ViewerHub(std::string path, Command command, Clock clock, QObject* parent = nullptr);
    ~ViewerHub() override;

    // The socket's place is tried again this often while it cannot be had.
    static constexpr std::chrono::seconds kListenRetry{10};

    // Takes the socket's path: a stale socket there is removed. Where no
    // socket can be made (a missing folder, a name too long, another file in
    // the way), says why in one journal line and tries again every
    // kListenRetry: the socket is a convenience for viewers, never a reason
    // to stop watching.
    void listen();
    void close();

    // Where the stations' daily logs are, and the warning level they are read with.
    void setLogs(std::string folder, std::uint16_t warningLevel);

    void news(const StationNews& news);
    void gone(const std::string& serial);
    // Readings of `serial` from before its live ones, read back from its logs.
    void earlier(const std::string& serial, const ReadingHistory& readings);

    // For the connections (ViewerDesk).
    void handle(ViewerConnection& viewer, const ViewerRequest& request) override;
    const StationHistory* history(const std::string& serial) const override;
    void forget(ViewerConnection* viewer) override;
    std::size_t viewers() const { return viewers_.size(); }

private:
    void tryListen();
    void accept();
    std::size_t heldBy(uid_t uid) const;
    void status(ViewerConnection& viewer) const;
    void command(ViewerConnection& viewer, const ViewerRequest& request);
    void sendRuns(ViewerConnection& viewer, const ViewerRequest& request);
    void sendDays(ViewerConnection& viewer, const ViewerRequest& request);
    // A reader for `job` answering `viewer`, or a busy line when all read.
    void startSpan(ViewerConnection& viewer, SpanJob job);
    SpanJob::Station spanStation(const std::string& serial) const;
    void toWatchers(const std::string& serial, const std::function<QByteArray()>& encode);

    struct Known {
        StationView view;
    };

    std::string path_;
    Command command_;
    Clock clock_;
    QLocalServer* server_;
    QTimer* listenRetry_;
    // Why the socket could not be made, as last told; empty once it was.
    std::string toldProblem_;
    std::map<std::string, Known> stations_;
    // Apart from the stations: a station's earlier readings may come before its first news.
    std::map<std::string, StationHistory> histories_;
    std::vector<ViewerConnection*> viewers_;
    // The runs each station cut since the service started, oldest first; a
    // station that goes keeps its runs.
    std::map<std::string, std::deque<JudgedRun>> runs_;
    static constexpr std::size_t kKeptRuns = 10000;
    // When each station's live runs began: the logs give the runs before.
    std::map<std::string, std::int64_t> liveSince_;
    std::string logFolder_;
    std::uint16_t warningLevel_ = 0;
    // The readers' way back to this thread: closed with the hub.
    ThreadInbox inbox_{this};
    HomePost home_{&inbox_};
    SpanReads spanReads_;
    // When the journal last told the house full, or a user's share: one
    // line, however many are turned away, and again only after kToldAgain,
    // so a crowd that comes and goes cannot fill the journal either.
    using Told = std::optional<std::chrono::steady_clock::time_point>;
    static constexpr std::chrono::minutes kToldAgain{10};
    static bool tellAgain(Told& told);
    // A busy line's words: kBusyText, then why.
    static std::string busyText(const std::string& why);
    Told houseToldFull_;
    std::map<uid_t, Told> usersToldFull_;
};

}  // namespace pravolix::service
