/*
 * Carries events from the ServiceLink's thread to the window's and commands the other way. Each
 * event is posted with copies of its values; on the window's thread it updates the mirror (reach_,
 * reason_, stations_) and then emits, so a slot that reads the mirror finds the new state. The
 * mirror and attached_ are touched on the window's thread alone and need no lock. Requests go to
 * the attached station, so attach has to come before them.
 */
#include "ServiceHold.h"

#include <sys/stat.h>

#include <algorithm>

#include "ThreadInbox.h"

namespace pravolix {

ServiceHold::ServiceHold(std::string socketPath, QObject* parent)
    : QObject(parent),
      path_(std::move(socketPath)),
      toWindow_(new ThreadInbox(this)),
      link_(QStringLiteral("station service")) {
    // Only a missing path or one that is not a socket settles the reach here; otherwise it stays
    // empty until the link reports.
    struct stat found {};
    if (::stat(path_.c_str(), &found) != 0 || !S_ISSOCK(found.st_mode)) reach_ = Reach::Absent;
    // The link gets its own copies of the path and the events, since it is made and started on its
    // own thread.
    link_.make([path = path_, events = events()] { return std::make_unique<ServiceLink>(path, events); },
               [](ServiceLink& link) { link.start(); });
}

// The link ends on its thread, then the thread, within the stop limit (HostedObject).
ServiceHold::~ServiceHold() { toWindow_.close(); }

// Each event takes its values along to the window's thread, where the
// mirror is set before the signal goes out.
ServiceLink::Events ServiceHold::events() {
    ServiceLink::Events events;
    const HomePost toWindow = toWindow_;
    events.reachChanged = [this, toWindow](Reach reach, const QString& why) {
        toWindow([this, reach, why] {
            // The start's own look at the socket may have told it already.
            if (reach_ == reach && reach != Reach::Refused && reach != Reach::Busy) return;
            reach_ = reach;
            reason_ = reach == Reach::Refused || reach == Reach::Busy ? why : QString();
            // The link lists the stations before it reports Up, so clearing them on Up as well
            // would lose the list that has just come.
            if (reach != Reach::Up) stations_.clear();
            emit reachChanged();
            emit stationsChanged();
        });
    };
    events.stationsListed = [this, toWindow](const std::vector<StationView>& stations) {
        toWindow([this, stations] {
            stations_ = stations;
            emit stationsChanged();
            // Nothing is emitted when no station is attached or the attached one is not in the new
            // list.
            if (const StationView* mine = station(attached_)) emit attachedChanged(*mine);
        });
    };
    events.stationChanged = [this, toWindow](const StationView& station) {
        toWindow([this, station] { takeStation(station); });
    };
    events.historyArrived = [this, toWindow](const std::vector<TakenReading>& readings) {
        toWindow([this, readings] { emit historyArrived(readings); });
    };
    events.readingTaken = [this, toWindow](const TakenReading& reading) {
        toWindow([this, reading] {
            if (StationView* mine = find(attached_)) mine->last = reading;
            emit readingTaken(reading);
        });
    };
    events.errorOccurred = [this, toWindow](const QString& message) {
        toWindow([this, message] { emit errorOccurred(message); });
    };
    return events;
}

void ServiceHold::takeStation(const StationView& view) {
    StationView* found = find(view.serial);
    // Settled before the mirror changes: new details of a known station do not count as a change
    // of the list.
    const bool listChanged = view.gone || !found;
    if (view.gone) {
        // The pointer's distance from the start of the vector gives the index to erase.
        if (found) stations_.erase(stations_.begin() + (found - stations_.data()));
    } else if (!found) {
        stations_.push_back(view);
    } else {
        // A station line leaves the last reading out; the readings keep it.
        std::optional<TakenReading> last = found->last;
        *found = view;
        if (!found->last) found->last = last;
    }
    if (listChanged) emit stationsChanged();
    // Sent from `view` because a station that is gone has no mirror entry left.
    if (view.serial == attached_) emit attachedChanged(view);
}

StationView* ServiceHold::find(const std::string& serial) {
    // An empty serial means nothing is attached and must match no station.
    if (serial.empty()) return nullptr;
    auto found = std::find_if(stations_.begin(), stations_.end(),
                              [&](const StationView& s) { return s.serial == serial; });
    return found == stations_.end() ? nullptr : &*found;
}

const StationView* ServiceHold::station(const std::string& serial) const {
    // The cast only shares the search with find; the result is const again for the caller.
    return const_cast<ServiceHold*>(this)->find(serial);
}

void ServiceHold::attach(const std::string& serial) {
    // Set here at once, so that events arriving on this thread are already matched against the new
    // serial while the link has yet to run the command.
    attached_ = serial;
    link_.post([serial](ServiceLink& link) { link.attach(serial); });
}

void ServiceHold::startRequests() {
    if (attached_.empty()) return;
    link_.post([serial = attached_](ServiceLink& link) { link.setRequests(serial, true); });
}

void ServiceHold::stopRequests() {
    if (attached_.empty()) return;
    link_.post([serial = attached_](ServiceLink& link) { link.setRequests(serial, false); });
}

}  // namespace pravolix
