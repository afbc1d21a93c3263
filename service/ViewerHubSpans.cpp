#include <QDateTime>
#include <algorithm>
#include <memory>

#include "ViewerConnection.h"
#include "ViewerHub.h"

// The hub's requests answered from the stations' daily logs, on readers of
// their own (SpanReads): days and runs.
namespace pravolix::service {

void ViewerHub::setLogs(std::string folder, std::uint16_t warningLevel) {
    logFolder_ = std::move(folder);
    warningLevel_ = warningLevel;
}

SpanJob::Station ViewerHub::spanStation(const std::string& serial) const {
    SpanJob::Station station;
    station.serial = serial;
    station.known = stations_.count(serial) || runs_.count(serial);
    if (const auto since = liveSince_.find(serial); since != liveSince_.end())
        station.liveSince = since->second;
    if (const auto kept = runs_.find(serial); kept != runs_.end())
        station.live.assign(kept->second.begin(), kept->second.end());
    return station;
}

void ViewerHub::startSpan(ViewerConnection& viewer, SpanJob job) {
    if (viewer.spanning()) {
        viewer.send(encodeError("a span of days is still being sent to this viewer"));
        return;
    }
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock_());
    job.folder = logFolder_;
    job.warningLevel = warningLevel_;
    job.today = now.date();
    job.now = now.toMSecsSinceEpoch();
    // The reader's thread wakes the connection through this thread's inbox;
    // the flow names it, so a connection gone meanwhile is not looked for.
    auto key = std::make_shared<const SpanFlow*>(nullptr);
    auto flow = std::make_shared<SpanFlow>([home = home_, this, key] {
        home([this, key] {
            for (ViewerConnection* viewer : std::vector(viewers_))
                if (viewer->span() == *key) viewer->pumpSpan();
        });
    });
    // Set before the reader's thread starts, and never again.
    *key = flow.get();
    if (!spanReads_.start(std::move(job), flow)) {
        viewer.send(encodeBusy(viewers_.size(),
                               busyText("it reads " + std::to_string(SpanReads::kReaders) +
                                        " spans of days for viewers, as many as it may at "
                                        "once; try again later")));
        return;
    }
    viewer.sendSpan(std::move(flow));
}

void ViewerHub::sendDays(ViewerConnection& viewer, const ViewerRequest& request) {
    SpanJob job;
    job.kind = SpanJob::Kind::Days;
    job.span = request.span;
    job.stations.push_back(spanStation(request.serial));
    startSpan(viewer, std::move(job));
}

void ViewerHub::sendRuns(ViewerConnection& viewer, const ViewerRequest& request) {
    // From the logs of the days asked for, and the runs cut live since the start.
    SpanJob job;
    job.kind = SpanJob::Kind::Runs;
    const QDate today = QDateTime::fromMSecsSinceEpoch(clock_()).date();
    job.span = lastDays(today, request.days);
    std::vector<std::string> serials = request.serials;
    job.everyStation = serials.empty();
    if (serials.empty()) {
        for (const auto& [serial, known] : stations_) serials.push_back(serial);
        for (const auto& [serial, kept] : runs_)
            if (!stations_.count(serial)) serials.push_back(serial);
    }
    for (const std::string& serial : serials) job.stations.push_back(spanStation(serial));
    startSpan(viewer, std::move(job));
}

}  // namespace pravolix::service
