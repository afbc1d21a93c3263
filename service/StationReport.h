#pragma once

#include <QDateTime>
#include <QString>
#include <mutex>
#include <optional>
#include <string>

#include "MonitorState.h"
#include "StationState.h"
#include "TakenReading.h"

namespace pravolix::service {

// How one monitor stands, in the words of the status line, pravolixctl and
// the viewers' summary. Written on its monitoring thread, read from the
// service's thread: values cross under a lock, never references.
class StationReport {
public:
    // "742 mm Hg ok" while the requests run; "no reply", "lost"; with the
    // requests stopped "stopped by alice (uid 1000) at 14:02, last 742 mm Hg
    // ok at 14:01:59": the last reading is told as old, with its time.
    void setReading(const TakenReading& reading);
    void setLink(LinkState link);
    // The requests run again.
    void setRunning();
    // Stopped by a person (`who`), or by a monitor fault when `who` is empty.
    void setStopped(const std::string& who, const QDateTime& at);
    QString summary() const;
    StationState state() const;

private:
    mutable std::mutex lock_;
    std::optional<TakenReading> last_;
    LinkState link_ = LinkState::Answering;
    bool running_ = true;
    std::string stoppedBy_;
    QDateTime stoppedAt_;
};

}  // namespace pravolix::service
