#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "JudgedRun.h"
#include "LiveRuns.h"
#include "MonitorSession.h"
#include "Settings.h"

namespace pravolix {

// The pump-down rule on a live session, the same for the service's station
// and the window that monitors on its own: each reading the session takes
// goes to LiveRuns; a run under way told slow is one `slowRun` and, with
// UseEM, one e-mail of its own to the warning e-mail's recipient
// (`MonitorSession::sendNoticeMail`, which leaves the warning e-mail's
// once-per-run rule alone); a run that ends is one `runEnded`. A child of
// the session, on its thread; nothing here waits (the e-mail goes out on a
// thread of the sender's own).
class SessionRuns : public QObject {
    Q_OBJECT

public:
    // The [Runs] thresholds and the marked reference runs by serial.
    struct Setup {
        RunsSettings thresholds;
        std::map<std::string, std::string> references;
    };

    SessionRuns(MonitorSession& session, Setup setup);
    // The one that follows `session`, if any.
    static SessionRuns* of(MonitorSession& session);

    void setSetup(Setup setup);
    // The requests ended where the session tells nothing (its close): a run
    // under way ends here.
    void requestsStopped();

    // Runs of the logs from before the start, cut at `warningLevel` (LiveRuns::seed).
    void seed(std::vector<Run> runs, std::uint16_t warningLevel) {
        runs_.seed(std::move(runs), warningLevel);
    }

    const LiveRuns& runs() const { return runs_; }

signals:
    void runEnded(const pravolix::JudgedRun& run);
    // `line`: "PV000001: pump-down slow, 412 mm Hg after 6 min 10 s; …".
    void slowRun(const pravolix::SlowRun& slow, const QString& line);
    // "PV000001: the reference run from … is not among the 3 runs held; …", once.
    void referenceNews(const QString& line);
    // The slow pump-down's e-mail failed or could not start.
    void errorOccurred(const QString& message);

private:
    void taken(const TakenReading& reading);
    void ended(const std::optional<JudgedRun>& run);
    void tellSlow(const SlowRun& slow);
    void judgeFor(const std::string& serial);

    MonitorSession& session_;
    Setup setup_;
    LiveRuns runs_;
};

}  // namespace pravolix
