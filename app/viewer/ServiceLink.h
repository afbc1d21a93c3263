#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LineFramer.h"
#include "ViewerMessages.h"

class QSocketNotifier;
class QTimer;

namespace pravolix {

// The window's connection to the station service's socket, on a thread of
// its own: plain non-blocking POSIX calls under socket notifiers, so no wait
// for the service ever holds a loop. It greets, asks for the stations and
// watches them all; it tries again every half second while the service is
// away, and tells each change once.
class ServiceLink : public QObject {
public:
    // Busy: the service serves as many viewers as it may, or as many of this user's.
    enum class Reach { Absent, Up, Refused, Busy };

    // Called on the link's thread; each takes its values along.
    struct Events {
        // The service came, went, refused or is busy; `why` is its words or the failure's.
        std::function<void(Reach reach, const QString& why)> reachChanged;
        // Every station, as the status line gave them (after each greeting).
        std::function<void(const std::vector<StationView>& stations)> stationsListed;
        // One station changed, appeared or (`gone`) left.
        std::function<void(const StationView& station)> stationChanged;
        // The attached station's last day, oldest first, in parts as they come;
        // its live readings follow only once the whole history is told.
        std::function<void(const std::vector<TakenReading>& readings)> historyArrived;
        std::function<void(const TakenReading& reading)> readingTaken;
        std::function<void(const QString& message)> errorOccurred;
    };

    // A greeting and station list later than this count as a service that does not answer.
    static constexpr std::chrono::milliseconds kGreetingWait{2000};
    static constexpr std::chrono::milliseconds kRetry{500};
    // A refusal is asked again only this often: group changes are rare.
    static constexpr std::chrono::milliseconds kRefusedRetry{5000};
    // A busy service is asked again, as after a stop, but without crowding it.
    static constexpr std::chrono::milliseconds kBusyRetry{2000};

    ServiceLink(std::string socketPath, Events events);
    ~ServiceLink() override;

    // First try at once; later ones on the retry timer.
    void start();
    // Follows `serial`'s readings from now on, after its last day's history.
    void attach(const std::string& serial);
    // Asks the service to start (`on`) or stop the station's requests.
    void setRequests(const std::string& serial, bool on);

private:
    void tryConnect();
    void readReady();
    void writeReady();
    void handle(const QByteArray& line);
    void send(const QByteArray& line);
    // Closes the socket and tells `reach` (when it changed); tries again later.
    void drop(Reach reach, const QString& why);
    void tell(Reach reach, const QString& why);
    void takeReading(const ViewedReading& reading);
    void historyEnded();

    std::string path_;
    Events events_;
    int fd_ = -1;
    QSocketNotifier* readable_ = nullptr;
    QSocketNotifier* writable_ = nullptr;
    QTimer* retry_;
    QTimer* greetingWait_;
    LineFramer received_;
    QByteArray unsent_;
    std::optional<Reach> told_;
    std::string attached_;
    // While the attached station's history comes, its live readings wait here.
    bool historyPending_ = false;
    std::vector<TakenReading> heldBack_;
    std::optional<QDateTime> lastHistoryTime_;
};

}  // namespace pravolix
