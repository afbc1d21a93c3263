#include "StationReport.h"

#include "PublishingValues.h"

namespace pravolix::service {

void StationReport::setReading(const TakenReading& reading) {
    const QString state = QString::fromStdString(readingStateName(reading.state));
    std::lock_guard guard(lock_);
    reading_ = QStringLiteral("%1 mm Hg %2").arg(QString::fromStdString(reading.text), state);
}

void StationReport::setLink(LinkState link) {
    std::lock_guard guard(lock_);
    link_ = link;
}

void StationReport::setFault(bool fault) {
    std::lock_guard guard(lock_);
    fault_ = fault;
}

QString StationReport::summary() const {
    std::lock_guard guard(lock_);
    if (link_ == LinkState::Lost) return QStringLiteral("lost");
    if (link_ == LinkState::NotAnswering) return QStringLiteral("no reply");
    if (fault_) return reading_ + QStringLiteral(", requests stopped");
    return reading_;
}

std::string StationReport::stateName(LinkState link, bool fault) {
    if (link == LinkState::Lost) return "lost";
    if (link == LinkState::NotAnswering) return "no-reply";
    return fault ? "error" : "monitoring";
}

}  // namespace pravolix::service
