#pragma once

#include <QByteArray>
#include <QObject>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "LineFramer.h"
#include "PeerCredentials.h"
#include "SpanFlow.h"
#include "StationHistory.h"
#include "ViewerDesk.h"
#include "ViewerMessages.h"

class QLocalSocket;

namespace pravolix::service {

// One viewer on the service's socket, on the service's thread. What it sends
// is cut into lines of at most kMaxViewerLineBytes; what it is sent waits in
// a queue of at most kMaxQueuedBytes. A viewer that passes either is dropped,
// so nothing it does holds the service up or makes it hold much for it.
class ViewerConnection : public QObject {
public:
    static constexpr qint64 kMaxQueuedBytes = 1024 * 1024;
    // History is made a chunk at a time, only while the queue is below this.
    static constexpr qint64 kHistoryBelow = kMaxQueuedBytes / 4;

    // A child of `parent`; asks `desk` what a request needs.
    ViewerConnection(QLocalSocket* socket, PeerCredentials peer, ViewerDesk& desk, QObject* parent);
    // An answer still being read stops.
    ~ViewerConnection() override;

    const PeerCredentials& peer() const { return peer_; }
    bool watches(const std::string& serial) const;
    void watch(const std::vector<std::string>& serials);
    // Queues one line; drops the viewer when the queue would pass its bound.
    void send(const QByteArray& line);
    // The readings of `serial` since `since`, then history-end, as the queue allows.
    void sendHistory(const std::string& serial, std::int64_t since);
    bool dropped() const { return dropped_; }

    // An answer read from the logs on a reader's thread, sent as the queue
    // allows; one at a time.
    void sendSpan(std::shared_ptr<SpanFlow> flow);
    bool spanning() const { return span_ != nullptr; }
    const SpanFlow* span() const { return span_.get(); }
    // Takes what the flow holds while the queue is below kHistoryBelow; a
    // flow that stalled drops the viewer.
    void pumpSpan();

private:
    void readLines();
    void pump();
    void pumpHistory();
    void drop(const QString& why);
    void closed();

    QLocalSocket* socket_;
    PeerCredentials peer_;
    ViewerDesk& desk_;
    LineFramer framer_{kMaxViewerLineBytes};
    bool watching_ = false;
    std::set<std::string> serials_;  // empty while watching: every station
    struct HistoryWanted {
        std::string serial;
        std::int64_t since = 0;
        std::optional<StationHistory::Cursor> cursor;
    };
    std::deque<HistoryWanted> histories_;
    std::shared_ptr<SpanFlow> span_;
    bool dropped_ = false;
};

}  // namespace pravolix::service
