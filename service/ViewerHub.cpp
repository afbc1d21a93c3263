#include "ViewerHub.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "AppConstants.h"
#include "Journal.h"
#include "ViewerConnection.h"

namespace pravolix::service {

namespace {

// Only the fields whose change a watcher is told of by a station line.
bool sameForWatchers(const StationView& a, const StationView& b) {
    return stationStateName(a) == stationStateName(b) && a.link == b.link &&
           a.requests == b.requests && a.log == b.log;
}

}  // namespace

ViewerHub::ViewerHub(std::string path, Command command, Clock clock, QObject* parent)
    : QObject(parent),
      path_(std::move(path)),
      command_(std::move(command)),
      clock_(std::move(clock)),
      server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, &ViewerHub::accept);
}

ViewerHub::~ViewerHub() { close(); }

void ViewerHub::listen() {
    struct stat found {};
    if (lstat(path_.c_str(), &found) == 0) {
        // A socket left by a service that ended without closing it. Anything
        // else is somebody's file, not ours to remove.
        if (!S_ISSOCK(found.st_mode))
            throw std::runtime_error("The viewers' socket " + path_ +
                                     " cannot be made: a file that is not a socket is there");
        ::unlink(path_.c_str());
    }
    server_->setSocketOptions(QLocalServer::WorldAccessOption);
    if (!server_->listen(QString::fromStdString(path_)))
        throw std::runtime_error("The viewers' socket " + path_ +
                                 " cannot be made: " + server_->errorString().toStdString());
    // The umask may have narrowed it; who may look is decided from the peer.
    if (::chmod(path_.c_str(), 0666) != 0)
        throw std::runtime_error("The viewers' socket " + path_ +
                                 " cannot be opened to all: " + std::strerror(errno));
    journal(Priority::Info,
            QStringLiteral("Viewers are served on ") + QString::fromStdString(path_));
}

void ViewerHub::close() {
    if (!server_->isListening()) return;
    server_->close();
    for (ViewerConnection* viewer : std::vector(viewers_)) delete viewer;
    viewers_.clear();
}

void ViewerHub::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (viewers_.size() >= kMaxViewers) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        PeerCredentials peer;
        try {
            peer = peerCredentials(static_cast<int>(socket->socketDescriptor()));
        } catch (const std::exception& error) {
            journal(Priority::Warning, QString::fromUtf8(error.what()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (!peer.allowed) {
            socket->write(encodeRefusal());
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            continue;
        }
        auto* viewer = new ViewerConnection(socket, peer, *this);
        viewers_.push_back(viewer);
        viewer->send(encodeHello(AppVersion, peer.user));
    }
}

void ViewerHub::forget(ViewerConnection* viewer) {
    const auto found = std::find(viewers_.begin(), viewers_.end(), viewer);
    if (found == viewers_.end()) return;
    viewers_.erase(found);
    viewer->deleteLater();
}

void ViewerHub::handle(ViewerConnection& viewer, const ViewerRequest& request) {
    switch (request.op) {
        case ViewerRequest::Op::Status:
            status(viewer);
            break;
        case ViewerRequest::Op::Watch:
            viewer.watch(request.serials);
            break;
        case ViewerRequest::Op::History:
            viewer.sendHistory(request.serial, clock_() - StationHistory::kDayMs);
            break;
        case ViewerRequest::Op::Stop:
        case ViewerRequest::Op::Start:
            command(viewer, request);
            break;
    }
}

void ViewerHub::status(ViewerConnection& viewer) const {
    std::vector<StationView> views;
    for (const auto& [serial, known] : stations_) views.push_back(known.view);
    viewer.send(encodeStatus(views));
}

void ViewerHub::command(ViewerConnection& viewer, const ViewerRequest& request) {
    QPointer<ViewerConnection> asked(&viewer);
    const bool on = request.op == ViewerRequest::Op::Start;
    const auto done = [asked, op = request.op, serial = request.serial] {
        if (asked && !asked->dropped()) asked->send(encodeDone(op, serial));
    };
    if (!stations_.count(request.serial) || !command_(request.serial, on, viewer.peer(), done))
        viewer.send(encodeError("no station " + request.serial));
}

const StationHistory* ViewerHub::history(const std::string& serial) const {
    const auto found = histories_.find(serial);
    return found == histories_.end() ? nullptr : &found->second;
}

void ViewerHub::earlier(const std::string& serial, const ReadingHistory& readings) {
    histories_[serial].addEarlier(readings);
}

void ViewerHub::news(const StationNews& news) {
    const std::string& serial = news.view.serial;
    auto found = stations_.find(serial);
    const bool fresh = found == stations_.end();
    if (fresh) found = stations_.emplace(serial, Known{news.view}).first;
    Known& known = found->second;
    const bool changed = fresh || !sameForWatchers(known.view, news.view);
    known.view = news.view;
    if (news.reading) {
        histories_[serial].add(*news.reading);
        toWatchers(serial, [&] { return encodeReading({serial, *news.reading}); });
    }
    if (changed) toWatchers(serial, [&] { return encodeStationLine(news.view); });
}

void ViewerHub::gone(const std::string& serial) {
    histories_.erase(serial);
    if (!stations_.erase(serial)) return;
    StationView view;
    view.serial = serial;
    view.gone = true;
    toWatchers(serial, [&] { return encodeStationLine(view); });
}

void ViewerHub::toWatchers(const std::string& serial, const std::function<QByteArray()>& encode) {
    // Most readings have no watcher: the line is made only for one.
    std::optional<QByteArray> line;
    // A viewer dropped on the way leaves the list; walk a copy.
    for (ViewerConnection* viewer : std::vector(viewers_)) {
        if (!viewer->watches(serial)) continue;
        if (!line) line = encode();
        viewer->send(*line);
    }
}

}  // namespace pravolix::service
