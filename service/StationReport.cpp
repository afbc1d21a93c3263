/*
 * Keeps the last reading, the link state and who stopped the requests, and turns them into one
 * line of text. The setters and the two readers take the same mutex, so a summary never mixes half
 * of one update with another. The state itself is not stored but worked out from the link and the
 * running flag at each call.
 */
#include "StationReport.h"

namespace pravolix::service {
namespace {

QString readingWords(const TakenReading& reading) {
    return QStringLiteral("%1 mm Hg %2")
        .arg(QString::fromStdString(reading.text),
             QString::fromStdString(readingStateName(reading.state)));
}

}  // namespace

void StationReport::setReading(const TakenReading& reading) {
    std::lock_guard guard(lock_);
    last_ = reading;
}

void StationReport::setLink(LinkState link) {
    std::lock_guard guard(lock_);
    link_ = link;
}

void StationReport::setRunning() {
    std::lock_guard guard(lock_);
    running_ = true;
    // The stop time may stay: it is read only when a name is set.
    stoppedBy_.clear();
}

void StationReport::setStopped(const std::string& who, const QDateTime& at) {
    std::lock_guard guard(lock_);
    running_ = false;
    stoppedBy_ = who;
    stoppedAt_ = at;
}

StationState StationReport::state() const {
    std::lock_guard guard(lock_);
    return stationState(true, link_, running_);
}

QString StationReport::summary() const {
    std::lock_guard guard(lock_);
    // Calls stationState() directly, since state() would lock the same non-recursive mutex again
    // and hang.
    switch (stationState(true, link_, running_)) {
        case StationState::Lost:
            return QStringLiteral("lost");
        case StationState::NoReply:
            return QStringLiteral("no reply");
        case StationState::Monitoring:
        case StationState::NotConnected:
            // Until the first reading comes there is no value to show, whatever the link says.
            return last_ ? readingWords(*last_) : QStringLiteral("starting");
        case StationState::Stopped:
            break;
    }
    QString words = QString::fromStdString(stationStateName(StationState::Stopped));
    // An empty name stands for a monitor fault, and then the stop time is left out.
    if (stoppedBy_.empty())
        words += QStringLiteral(" after a monitor error");
    else
        words += QStringLiteral(" by %1 at %2").arg(QString::fromStdString(stoppedBy_),
                                                   stoppedAt_.toString(QStringLiteral("HH:mm")));
    if (last_)
        words += QStringLiteral(", last %1 at %2")
                     .arg(readingWords(*last_), last_->time.toString(QStringLiteral("HH:mm:ss")));
    return words;
}

}  // namespace pravolix::service
