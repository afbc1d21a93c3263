/*
 * Accepts viewers on a local socket, answers their requests and passes station news on to those
 * who watch. News arrives as values: news() updates the stored view, runs and history first and
 * then sends lines, so a request that follows sees the same state. Each accepted socket becomes a
 * ViewerConnection, which calls back through handle(), history() and forget(). It all runs on one
 * thread without locks, but any send may drop a viewer and change viewers_, so loops that send
 * walk a copy.
 */
#include "ViewerHub.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "AppConstants.h"
#include "Journal.h"
#include "SocketPlace.h"
#include "ViewerConnection.h"

namespace pravolix::service {

namespace {

// Only the fields whose change a watcher is told of by a station line.
bool sameForWatchers(const StationView& a, const StationView& b) {
    // A station without a reading gives nullopt, so its first reading counts as a change, whatever
    // the state.
    const auto lastState = [](const StationView& station) {
        return station.last ? std::optional(station.last->state) : std::nullopt;
    };
    return lastState(a) == lastState(b) && a.link == b.link && a.requests == b.requests &&
           a.log == b.log;
}

}  // namespace

ViewerHub::ViewerHub(std::string path, Command command, Clock clock, QObject* parent)
    : QObject(parent),
      path_(std::move(path)),
      command_(std::move(command)),
      clock_(std::move(clock)),
      server_(new QLocalServer(this)),
      listenRetry_(new QTimer(this)) {
    connect(server_, &QLocalServer::newConnection, this, &ViewerHub::accept);
    // Precise, so the socket comes within kListenRetry of its place being set right.
    listenRetry_->setTimerType(Qt::PreciseTimer);
    listenRetry_->setInterval(kListenRetry);
    connect(listenRetry_, &QTimer::timeout, this, &ViewerHub::tryListen);
}

ViewerHub::~ViewerHub() { close(); }

void ViewerHub::listen() { tryListen(); }

void ViewerHub::tryListen() {
    const QString socket = QStringLiteral("The viewers' socket ") + QString::fromStdString(path_);
    std::optional<std::string> problem = readySocketPlace(path_);
    if (!problem) {
        // The option is applied when listen() makes the socket, so it has to be set before.
        server_->setSocketOptions(QLocalServer::WorldAccessOption);
        if (server_->listen(QString::fromStdString(path_))) {
            listenRetry_->stop();
            // Forgotten on success, so that a later failure is told even if its reason is the same
            // as before.
            toldProblem_.clear();
            // The umask may have narrowed it; who may look is decided from the peer.
            if (::chmod(path_.c_str(), 0666) != 0)
                journal(Priority::Warning, socket + QStringLiteral(" cannot be opened to all: ") +
                                               QString::fromLocal8Bit(std::strerror(errno)));
            journal(Priority::Info, QStringLiteral("Viewers are served on ") +
                                        QString::fromStdString(path_));
            return;
        }
        problem = whySocketFailed(path_, server_->errorString().toStdString());
    }
    // One line for each new reason, not one per try.
    if (*problem != toldProblem_)
        journal(Priority::Err, socket + QStringLiteral(" cannot be made: ") +
                                   QString::fromStdString(*problem) +
                                   QStringLiteral("; the monitors are watched as usual, and the "
                                                  "socket is tried again every %1 s")
                                       .arg(kListenRetry.count()));
    toldProblem_ = *problem;
    // Runs on until a try succeeds or close() stops it.
    listenRetry_->start();
}

void ViewerHub::close() {
    listenRetry_->stop();
    // The readers' way back is shut first, then the readers, and only then do the viewers they
    // answer go.
    home_.close();
    spanReads_.stop();
    if (!server_->isListening()) return;
    server_->close();
    // Deleted here and not left to the QObject parent, which deletes its children only after the
    // hub's own members are gone, while a connection holds a reference to the hub. The copy keeps
    // the walk valid if one leaves viewers_ meanwhile.
    for (ViewerConnection* viewer : std::vector(viewers_)) delete viewer;
    viewers_.clear();
}

namespace {

// One line, then the close, once the line is out.
void turnAway(QLocalSocket* socket, const QByteArray& line) {
    socket->write(line);
    // Connected before the close is asked for, as a socket with nothing left to write can
    // disconnect within that call. Nobody else holds this socket, so it has to delete itself.
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromServer();
}

}  // namespace

void ViewerHub::accept() {
    // One newConnection may stand for several waiting sockets, so all are taken. Each one turned
    // away goes on to the next and never enters viewers_, so it uses up no place.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (viewers_.size() >= kMaxViewers) {
            // Before the credentials: a crowd costs no look-up.
            if (tellAgain(houseToldFull_))
                journal(Priority::Warning,
                        QStringLiteral("All %1 places for viewers are taken; more are turned away")
                            .arg(kMaxViewers));
            turnAway(socket, encodeBusy(viewers_.size(),
                                        busyText("it serves " + std::to_string(viewers_.size()) +
                                                 " viewers, as many as it may; try again later")));
            continue;
        }
        PeerCredentials peer;
        try {
            // The credentials come from the connected socket itself, not from anything the viewer
            // sends.
            peer = peerCredentials(static_cast<int>(socket->socketDescriptor()));
        } catch (const std::exception& error) {
            journal(Priority::Warning, QString::fromUtf8(error.what()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (!peer.allowed) {
            turnAway(socket, encodeRefusal());
            continue;
        }
        // Counted before this one is added: with 64 places in all a user may hold 16, and the
        // seventeenth is turned away.
        if (heldBy(peer.uid) >= kMaxViewersPerUser) {
            if (tellAgain(usersToldFull_[peer.uid]))
                journal(Priority::Warning,
                        QStringLiteral("Viewers of %1 reached %2, the most one user may hold; more "
                                       "of theirs are turned away")
                            .arg(QString::fromStdString(peer.who()))
                            .arg(kMaxViewersPerUser));
            turnAway(socket,
                     encodeBusy(viewers_.size(),
                                busyText("it serves " + std::to_string(viewers_.size()) +
                                         " viewers, " + std::to_string(kMaxViewersPerUser) +
                                         " of them for " + peer.who() +
                                         ", as many as one user may hold; try again later")));
            continue;
        }
        auto* viewer = new ViewerConnection(socket, peer, *this, this);
        // Listed before the hello is sent: should that send drop the viewer, forget() has to find
        // it in the list to delete it.
        viewers_.push_back(viewer);
        viewer->send(encodeHello(AppVersion, peer.user));
    }
}

void ViewerHub::forget(ViewerConnection* viewer) {
    const auto found = std::find(viewers_.begin(), viewers_.end(), viewer);
    if (found == viewers_.end()) return;
    // The place is free at once, but the deletion waits for the event loop, because this call
    // comes from within the viewer's own methods. A second call for the same viewer finds nothing
    // and does no harm.
    viewers_.erase(found);
    viewer->deleteLater();
}

std::string ViewerHub::busyText(const std::string& why) {
    return std::string(kBusyText) + ": " + why;
}

bool ViewerHub::tellAgain(Told& told) {
    const auto now = std::chrono::steady_clock::now();
    // A refusal leaves the time as it was, so a steady crowd cannot put the next line off: told at
    // minute 0, asked at 4 and 9, it is told again from minute 10.
    if (told && now - *told < kToldAgain) return false;
    told = now;
    return true;
}

std::size_t ViewerHub::heldBy(uid_t uid) const {
    return static_cast<std::size_t>(std::count_if(
        viewers_.begin(), viewers_.end(),
        [uid](const ViewerConnection* viewer) { return viewer->peer().uid == uid; }));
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
            // The span is the desk's choice, counted back from the hub's clock, not from the
            // station's last reading.
            viewer.sendHistory(request.serial, clock_() - StationHistory::kDayMs);
            break;
        case ViewerRequest::Op::Stop:
        case ViewerRequest::Op::Start:
            command(viewer, request);
            break;
        case ViewerRequest::Op::Runs:
            sendRuns(viewer, request);
            break;
        case ViewerRequest::Op::Days:
            sendDays(viewer, request);
            break;
    }
}

void ViewerHub::status(ViewerConnection& viewer) const {
    std::vector<StationView> views;
    for (const auto& [serial, known] : stations_) views.push_back(known.view);
    viewer.send(encodeStatus(views));
}

void ViewerHub::command(ViewerConnection& viewer, const ViewerRequest& request) {
    // The station may finish after this viewer has gone, so done holds a guarded pointer, which
    // turns null on deletion. Between forget() and the deletion it is not null yet, hence the look
    // at dropped() as well.
    QPointer<ViewerConnection> asked(&viewer);
    const bool on = request.op == ViewerRequest::Op::Start;
    const auto done = [asked, op = request.op, serial = request.serial] {
        if (asked && !asked->dropped()) asked->send(encodeDone(op, serial));
    };
    // A serial the hub does not know never reaches command_. Either way of failing gives the
    // viewer the same error, and only success leaves the answer to done.
    if (!stations_.count(request.serial) || !command_(request.serial, on, viewer.peer(), done))
        viewer.send(encodeError("no station " + request.serial));
}

const StationHistory* ViewerHub::history(const std::string& serial) const {
    const auto found = histories_.find(serial);
    return found == histories_.end() ? nullptr : &found->second;
}

void ViewerHub::earlier(const std::string& serial, const ReadingHistory& readings) {
    // Makes the history when there is none yet, without making the station known: status() lists
    // it only after its first news.
    histories_[serial].addEarlier(readings);
}

void ViewerHub::news(const StationNews& news) {
    const std::string& serial = news.view.serial;
    auto found = stations_.find(serial);
    const bool fresh = found == stations_.end();
    if (fresh) found = stations_.emplace(serial, Known{news.view}).first;
    // Set once and kept, even when the station goes and returns. The earlier of clock and reading
    // is taken: with the clock at 5000 and a first reading from 4800, live begins at 4800, so that
    // reading counts as live.
    if (!liveSince_.count(serial))
        liveSince_[serial] = news.reading
                                 ? std::min<std::int64_t>(clock_(), news.reading->time.toMSecsSinceEpoch())
                                 : clock_();
    Known& known = found->second;
    // Compared before the stored view is overwritten. A reading that leaves state, link, requests
    // and log as they were sends a reading line but no station line.
    const bool changed = fresh || !sameForWatchers(known.view, news.view);
    known.view = news.view;
    if (news.run) {
        std::deque<JudgedRun>& kept = runs_[serial];
        kept.push_back(*news.run);
        // One goes in and at most one goes out, so the newest kKeptRuns stay, oldest first.
        if (kept.size() > kKeptRuns) kept.pop_front();
    }
    if (news.reading) {
        histories_[serial].add(*news.reading);
        toWatchers(serial, [&] { return encodeReading({serial, *news.reading}); });
    }
    if (changed) toWatchers(serial, [&] { return encodeStationLine(news.view); });
}

void ViewerHub::gone(const std::string& serial) {
    // Before the check, since earlier() can have made a history for a station that never had news.
    // Its runs and the start of its live time stay, so its days can still be asked for.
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
        // Encoded at the first watcher and reused for the others, so everyone gets the same bytes.
        if (!line) line = encode();
        viewer->send(*line);
    }
}

}  // namespace pravolix::service
