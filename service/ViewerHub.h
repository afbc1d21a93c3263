#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PeerCredentials.h"
#include "StationHistory.h"
#include "StationNews.h"
#include "ViewerMessages.h"

class QLocalServer;

namespace pravolix::service {

class ViewerConnection;

// The stations as the service's viewers see them, on the service's thread:
// a local socket (0666; who may look is decided here, from the peer's
// credentials), one ViewerConnection per viewer, each station's last state
// and its readings of the last day. Stations reach it only through the
// service's inbox, as values.
class ViewerHub : public QObject {
public:
    // Asks the station `serial` to start or stop its requests for `peer`;
    // `done` runs on this thread once it has. False: no such station.
    using Command = std::function<bool(const std::string& serial, bool on,
                                       const PeerCredentials& peer, std::function<void()> done)>;
    // Now, in ms since the epoch: the day of history counts back from it.
    using Clock = std::function<std::int64_t()>;
    // Viewers served at once; each holds up to two 16 KiB socket buffers, so a
    // crowd that comes and goes cannot swell the service. Those over it are
    // closed at once.
    static constexpr std::size_t kMaxViewers = 64;

    ViewerHub(std::string path, Command command, Clock clock, QObject* parent = nullptr);
    ~ViewerHub() override;

    // Takes the socket's path: a stale socket there is removed; anything
    // else there, or a failed listen, raises.
    void listen();
    void close();

    void news(const StationNews& news);
    void gone(const std::string& serial);
    // Readings of `serial` from before its live ones, read back from its logs.
    void earlier(const std::string& serial, const ReadingHistory& readings);

    // For the connections.
    void handle(ViewerConnection& viewer, const ViewerRequest& request);
    const StationHistory* history(const std::string& serial) const;
    void forget(ViewerConnection* viewer);
    std::size_t viewers() const { return viewers_.size(); }

private:
    void accept();
    void status(ViewerConnection& viewer) const;
    void command(ViewerConnection& viewer, const ViewerRequest& request);
    void toWatchers(const std::string& serial, const std::function<QByteArray()>& encode);

    struct Known {
        StationView view;
    };

    std::string path_;
    Command command_;
    Clock clock_;
    QLocalServer* server_;
    std::map<std::string, Known> stations_;
    // Apart from the stations: a station's earlier readings may come before its first news.
    std::map<std::string, StationHistory> histories_;
    std::vector<ViewerConnection*> viewers_;
};

}  // namespace pravolix::service
