#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "HomePost.h"
#include "HostedObject.h"
#include "ServiceLink.h"

namespace pravolix {

// The window's hold on the station service, as SessionControl is its hold
// on a session of its own: the link lives on a thread of its own, commands
// are posted and return at once, and what the service says comes back as
// queued signals, after a mirror of it is set here for the window to paint
// from.
class ServiceHold : public QObject {
    Q_OBJECT

public:
    using Reach = ServiceLink::Reach;

    // Nothing at `socketPath` is taken as no service at once, so the start
    // on a PC without one waits for nothing; the link keeps looking.
    explicit ServiceHold(std::string socketPath, QObject* parent = nullptr);
    ~ServiceHold() override;

    // Follows `serial`: its history, then its readings; the window's
    // Monitor and Stop Monitor become requests to the service.
    void attach(const std::string& serial);
    void startRequests();
    void stopRequests();

    // Unknown until the service's first answer when its socket was there.
    std::optional<Reach> reach() const { return reach_; }
    // The service's words while it refuses or is busy; empty otherwise.
    const QString& reason() const { return reason_; }
    const std::vector<StationView>& stations() const { return stations_; }
    const StationView* station(const std::string& serial) const;
    // Empty while nothing is attached.
    const std::string& attached() const { return attached_; }
    const std::string& socketPath() const { return path_; }

signals:
    void reachChanged();
    void stationsChanged();
    // The attached station's link, requests or log changed, or it left (`gone`).
    void attachedChanged(const pravolix::StationView& station);
    void historyArrived(const std::vector<pravolix::TakenReading>& readings);
    void readingTaken(const pravolix::TakenReading& reading);
    void errorOccurred(const QString& message);

private:
    ServiceLink::Events events();
    void takeStation(const StationView& station);
    // The station `serial` in the mirror; null when it is not there.
    StationView* find(const std::string& serial);

    std::string path_;
    HomePost toWindow_;
    HostedObject<ServiceLink> link_;
    std::optional<Reach> reach_;
    QString reason_;
    std::vector<StationView> stations_;
    std::string attached_;
};

}  // namespace pravolix
