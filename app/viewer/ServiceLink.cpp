/*
 * Speaks the station service's line protocol over a non-blocking socket and reports through
 * Events. tryConnect opens the socket, readReady cuts what arrives into lines and handle acts on
 * each: Hello is answered with Status and Watch, and the Status reply makes the link Up. Every
 * failure goes through drop, which resets the connection and starts the retry timer, whose timeout
 * connects again. While an attached station's history is on its way, its live readings wait in
 * heldBack_, so that they follow the history in order.
 */
#include "ServiceLink.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <exception>
#include <initializer_list>

#include "ServiceConnect.h"

namespace pravolix {

namespace {

QString text(const std::string& words) { return QString::fromStdString(words); }

}  // namespace

ServiceLink::ServiceLink(std::string socketPath, Events events)
    : path_(std::move(socketPath)),
      events_(std::move(events)),
      retry_(new QTimer(this)),
      greetingWait_(new QTimer(this)),
      received_(kMaxServiceLineBytes) {
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, [this] { tryConnect(); });
    greetingWait_->setSingleShot(true);
    greetingWait_->setInterval(kGreetingWait);
    // Runs from the connection to the Status reply, so a service that accepts or greets but never
    // lists its stations is dropped too.
    connect(greetingWait_, &QTimer::timeout, this, [this] {
        drop(Reach::Absent, QStringLiteral("The station service does not answer"));
    });
}

ServiceLink::~ServiceLink() {
    if (fd_ >= 0) ::close(fd_);
}

void ServiceLink::start() { tryConnect(); }

void ServiceLink::tryConnect() {
    try {
        fd_ = connectToService(path_, Blocking::No);
    } catch (const ServiceUnreachable& unreached) {
        // Only a full queue says the service is there; any other failure
        // counts as no service.
        if (unreached.why() == Unreached::Busy)
            drop(Reach::Busy, QString::fromUtf8(kBusyText));
        else
            drop(Reach::Absent, QString::fromStdString(unreached.what()));
        // drop has already started the retry timer, so returning is enough.
        return;
    }
    readable_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(readable_, &QSocketNotifier::activated, this, [this] { readReady(); });
    greetingWait_->start();
}

// Reads until the socket has nothing more, then handles the whole lines; a part of a line stays in
// received_ for the next call.
void ServiceLink::readReady() {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), 0);
        if (got > 0) {
            received_.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // The end of the stream: the lines before it still count.
        while (auto line = received_.next()) handle(*line);
        // One of the last lines, such as a refusal, may have dropped the link already; dropping
        // again would replace that reach with Absent.
        if (fd_ >= 0) drop(Reach::Absent, QStringLiteral("The station service stopped"));
        return;
    }
    // Handling a line can drop the link, which closes fd_ and replaces received_, so the
    // descriptor is checked before each line.
    while (fd_ >= 0) {
        auto line = received_.next();
        if (!line) break;
        handle(*line);
    }
    if (fd_ >= 0 && received_.overflowed())
        drop(Reach::Absent, QStringLiteral("The station service sent a line too long to take"));
}

void ServiceLink::handle(const QByteArray& line) {
    ServiceMessage message;
    // A line that cannot be decoded ends the connection; the callers see fd_ at -1 and go no
    // further.
    try {
        message = decodeServiceMessage(line);
    } catch (const std::exception& error) {
        drop(Reach::Absent, QStringLiteral("The station service's answer cannot be read: ") +
                                QString::fromUtf8(error.what()));
        return;
    }
    using Type = ServiceMessage::Type;
    switch (message.type) {
        case Type::Hello:
            send(encodeRequest({ViewerRequest::Op::Status, {}, {}}));
            send(encodeRequest({ViewerRequest::Op::Watch, {}, {}}));
            return;
        case Type::Refused:
            drop(Reach::Refused, text(message.message));
            return;
        case Type::Busy:
            drop(Reach::Busy, text(message.message));
            return;
        case Type::Error:
            if (events_.errorOccurred) events_.errorOccurred(text(message.message));
            return;
        case Type::Status:
            // Up once its stations are known, so that the window's first
            // listing finds them.
            greetingWait_->stop();
            if (events_.stationsListed) events_.stationsListed(message.stations);
            tell(Reach::Up, {});
            return;
        case Type::Station:
            if (events_.stationChanged) events_.stationChanged(message.station);
            return;
        case Type::Reading:
            takeReading(message.reading);
            return;
        case Type::History:
            // Lines for a station attached earlier are passed over, as are those that come once
            // the history is over; an empty batch has no last time to take.
            if (message.serial != attached_ || !historyPending_ || message.readings.empty()) return;
            lastHistoryTime_ = message.readings.back().time;
            if (events_.historyArrived) events_.historyArrived(message.readings);
            return;
        case Type::HistoryEnd:
            if (message.serial == attached_) historyEnded();
            return;
        // These answers are known to the protocol but have no effect on this link.
        case Type::Done:
        case Type::Run:
        case Type::RunsEnd:
        case Type::Days:
        case Type::Day:
        case Type::DaysEnd:
            return;
    }
}

void ServiceLink::takeReading(const ViewedReading& reading) {
    if (reading.serial != attached_) return;
    // Held until historyEnded, which can tell from the times whether the history already contained
    // the reading.
    if (historyPending_) {
        heldBack_.push_back(reading.reading);
        return;
    }
    if (events_.readingTaken) events_.readingTaken(reading.reading);
}

// What came live while the history was on its way, without what the history held.
void ServiceLink::historyEnded() {
    // Called both at the end of the history and from every drop, so it does nothing when no
    // history is pending.
    if (!historyPending_) return;
    historyPending_ = false;
    // The list is moved out and emptied before any event goes out, so nothing is passed on twice.
    std::vector<TakenReading> held = std::move(heldBack_);
    heldBack_.clear();
    // With a history ending at 10:00:05, held readings of 10:00:04 and 10:00:05 are left out and
    // 10:00:06 goes through. If no history came, all of them pass.
    for (const TakenReading& reading : held)
        if (!lastHistoryTime_ || reading.time > *lastHistoryTime_)
            if (events_.readingTaken) events_.readingTaken(reading);
}

// The state is reset before the request goes out, so neither held readings nor the last time of
// the previous station carry over.
void ServiceLink::attach(const std::string& serial) {
    attached_ = serial;
    historyPending_ = true;
    heldBack_.clear();
    lastHistoryTime_.reset();
    ViewerRequest history{ViewerRequest::Op::History, {}, serial};
    send(encodeRequest(history));
}

void ServiceLink::setRequests(const std::string& serial, bool on) {
    send(encodeRequest({on ? ViewerRequest::Op::Start : ViewerRequest::Op::Stop, {}, serial}));
}

void ServiceLink::send(const QByteArray& line) {
    if (fd_ < 0) {
        if (events_.errorOccurred)
            events_.errorOccurred(QStringLiteral("The station service is not reachable now"));
        return;
    }
    // New lines join the end of what is still unsent, so requests leave in the order they were
    // made.
    unsent_ += line;
    writeReady();
}

void ServiceLink::writeReady() {
    while (!unsent_.isEmpty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error handled below; without
        // it SIGPIPE would by default end the process.
        const ssize_t sent = ::send(fd_, unsent_.constData(), static_cast<std::size_t>(unsent_.size()),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (sent < 0) {
            drop(Reach::Absent, QStringLiteral("The station service stopped"));
            return;
        }
        // The kernel may take only part: if 60 of 100 bytes go, the other 40 stay at the front for
        // the next round.
        unsent_.remove(0, static_cast<qsizetype>(sent));
    }
    if (unsent_.isEmpty()) {
        // A socket with room is writable nearly all the time, so a notifier left on with nothing
        // to send would keep firing.
        if (writable_) {
            writable_->setEnabled(false);
            writable_->deleteLater();
            writable_ = nullptr;
        }
    } else if (!writable_) {
        // The socket's buffer is full; the rest goes out when the notifier reports room again.
        writable_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
        connect(writable_, &QSocketNotifier::activated, this, [this] { writeReady(); });
    }
}

// The single way out of a connection, also used when connecting fails and there is no socket yet.
// The notifiers are switched off before the descriptor is closed, since its number can be given to
// another file at once.
void ServiceLink::drop(Reach reach, const QString& why) {
    // Often called from a notifier's own signal: it goes once that returns.
    for (QSocketNotifier** notifier : {&readable_, &writable_}) {
        if (!*notifier) continue;
        (*notifier)->setEnabled(false);
        (*notifier)->deleteLater();
        *notifier = nullptr;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    greetingWait_->stop();
    // Half-sent requests and half-received lines belong to the old connection and would garble the
    // next one.
    unsent_.clear();
    received_ = LineFramer(kMaxServiceLineBytes);
    // A history cut short lets the held readings through; a restarted
    // service's memory starts afresh, so none is asked again.
    historyEnded();
    tell(reach, why);
    retry_->start(reach == Reach::Refused ? kRefusedRetry
                  : reach == Reach::Busy  ? kBusyRetry
                                          : kRetry);
}

void ServiceLink::tell(Reach reach, const QString& why) {
    // Each failed retry comes through here again; only a change of reach is passed on, so a
    // service that stays away is reported once.
    if (told_ == reach) return;
    told_ = reach;
    if (events_.reachChanged) events_.reachChanged(reach, why);
}

}  // namespace pravolix
