/*
 * Moves lines between one viewer's socket and the desk. Input is framed, decoded and handed to the
 * desk, whose answers come back through send(). Long answers, histories and a span of days, are
 * not queued whole: the pumps add a piece while the queue is low and go on when bytesWritten says
 * that some of it left. The connection ends once, through drop() or closed(), and dropped_ then
 * keeps every path from using the socket again.
 */
#include "ViewerConnection.h"

#include <QLocalSocket>
#include <array>

#include "Journal.h"

namespace pravolix::service {

ViewerConnection::ViewerConnection(QLocalSocket* socket, PeerCredentials peer, ViewerDesk& desk,
                                   QObject* parent)
    : QObject(parent), socket_(socket), peer_(std::move(peer)), desk_(desk) {
    // The socket now goes with this connection rather than with the server that accepted it.
    socket_->setParent(this);
    // Qt would take all the kernel has; a flood waits there instead.
    socket_->setReadBufferSize(64 * 1024);
    connect(socket_, &QLocalSocket::readyRead, this, &ViewerConnection::readLines);
    connect(socket_, &QLocalSocket::bytesWritten, this, &ViewerConnection::pump);
    connect(socket_, &QLocalSocket::disconnected, this, &ViewerConnection::closed);
    connect(socket_, &QLocalSocket::errorOccurred, this, &ViewerConnection::closed);
}

ViewerConnection::~ViewerConnection() {
    if (span_) span_->stop();
}

void ViewerConnection::pump() {
    pumpHistory();
    pumpSpan();
}

void ViewerConnection::sendSpan(std::shared_ptr<SpanFlow> flow) {
    span_ = std::move(flow);
    pumpSpan();
}

void ViewerConnection::pumpSpan() {
    while (span_ && !dropped_) {
        // Asked before the queue is looked at: a viewer that reads nothing keeps its queue full,
        // and the return below would hide the stall.
        if (span_->stalled()) {
            drop(QStringLiteral("it took nothing of the days it asked for in %1 s")
                     .arg(SpanFlow::kStallLimit.count()));
            return;
        }
        if (socket_->bytesToWrite() >= kHistoryBelow) return;
        auto line = span_->take();
        if (!line) {
            // Nothing to take means either the end or a reader still at work. At the end the flow
            // is let go, so spanning() turns false and the viewer may ask again; otherwise a later
            // pump goes on.
            if (span_->done()) span_.reset();
            return;
        }
        send(*line);
    }
}

bool ViewerConnection::watches(const std::string& serial) const {
    return watching_ && (serials_.empty() || serials_.count(serial));
}

void ViewerConnection::watch(const std::vector<std::string>& serials) {
    watching_ = true;
    serials_ = {serials.begin(), serials.end()};
}

void ViewerConnection::send(const QByteArray& line) {
    if (dropped_) return;
    // Counted with the new line before it is written: with 1,000,000 bytes waiting, a line of
    // 60,000 would make 1,060,000, over the 1,048,576 allowed, and the viewer is dropped. Exactly
    // the bound still fits.
    if (socket_->bytesToWrite() + line.size() > kMaxQueuedBytes) {
        drop(QStringLiteral("its queue passed %1 bytes").arg(kMaxQueuedBytes));
        return;
    }
    socket_->write(line);
}

void ViewerConnection::sendHistory(const std::string& serial, std::int64_t since) {
    histories_.push_back({serial, since, std::nullopt});
    pumpHistory();
}

void ViewerConnection::pumpHistory() {
    while (!dropped_ && !histories_.empty() && socket_->bytesToWrite() < kHistoryBelow) {
        HistoryWanted& wanted = histories_.front();
        // Looked up anew each round, since the station may go between two pumps and its history
        // with it. Its readings are then empty, and the viewer gets history-end as for an unknown
        // station.
        const StationHistory* history = desk_.history(wanted.serial);
        std::vector<TakenReading> readings;
        if (history) {
            // Set when this history's turn comes, then kept, so the next chunk goes on where the
            // last one ended.
            if (!wanted.cursor) wanted.cursor = history->from(wanted.since);
            readings = history->take(*wanted.cursor, kHistoryReadingsPerLine);
        }
        if (readings.empty()) {
            send(encodeHistoryEnd(wanted.serial));
            histories_.pop_front();
        } else {
            send(encodeHistory(wanted.serial, readings));
        }
    }
}

void ViewerConnection::readLines() {
    std::array<char, 16384> chunk{};
    while (!dropped_ && socket_->bytesAvailable() > 0) {
        const qint64 got = socket_->read(chunk.data(), chunk.size());
        if (got <= 0) break;
        if (!framer_.append(chunk.data(), static_cast<std::size_t>(got))) {
            drop(QStringLiteral("it sent a line longer than %1 bytes").arg(kMaxViewerLineBytes));
            return;
        }
        while (auto line = framer_.next()) {
            try {
                desk_.handle(*this, decodeRequest(*line));
            } catch (const BadViewerRequest& error) {
                // A request that cannot be decoded costs an error line, not the connection.
                send(encodeError(error.what()));
            }
            // Handling a line can drop this viewer through send(). The object still lives here
            // because the desk deletes it later, but the lines left are not served.
            if (dropped_) return;
        }
    }
}

void ViewerConnection::drop(const QString& why) {
    if (dropped_) return;
    // Set before abort(), which can emit disconnected at once: closed() then returns early, and
    // the desk is told once.
    dropped_ = true;
    journal(Priority::Warning, QStringLiteral("Viewer %1, pid %2, dropped: %3")
                                   .arg(QString::fromStdString(peer_.who()))
                                   .arg(peer_.pid)
                                   .arg(why));
    if (span_) span_->stop();
    socket_->abort();
    desk_.forget(this);
}

void ViewerConnection::closed() {
    if (dropped_) return;
    dropped_ = true;
    // A viewer that went mid-answer stops its reader.
    if (span_) span_->stop();
    desk_.forget(this);
}

}  // namespace pravolix::service
