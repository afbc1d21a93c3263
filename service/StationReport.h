#pragma once

#include <QString>
#include <mutex>

#include "MonitorState.h"
#include "TakenReading.h"

namespace pravolix::service {

// How one monitor stands, in the words of the status line and the state
// topic. Written on its monitoring thread, read from the service's thread:
// values cross under a lock, never references.
class StationReport {
public:
    // "742 mm Hg ok", "no reply", "lost", "error", ...
    void setReading(const TakenReading& reading);
    void setLink(LinkState link);
    void setFault(bool fault);
    QString summary() const;

    // The state topic's text: "monitoring", "no-reply", "lost" or "error".
    static std::string stateName(LinkState link, bool fault);

private:
    mutable std::mutex lock_;
    QString reading_ = QStringLiteral("starting");
    LinkState link_ = LinkState::Answering;
    bool fault_ = false;
};

}  // namespace pravolix::service
