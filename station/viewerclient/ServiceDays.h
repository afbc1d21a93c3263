#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "LineFramer.h"
#include "StationDays.h"

class QLocalSocket;

namespace pravolix {

// Asks the station service for a span of one station's days and puts its
// answer together as a StationDays (readings, gaps and each day's note), as
// readStationDays gives it from the service's log folder: for a window that
// cannot reach that folder. Asynchronous on the thread it lives on: the
// socket is read as its lines come, never waited for.
class ServiceDays : public QObject {
    Q_OBJECT

public:
    explicit ServiceDays(QObject* parent = nullptr);
    ~ServiceDays() override;

    // Asks the service at `socketPath`; a read under way is cancelled first.
    void start(const QString& socketPath, const std::string& serial, const DaySpan& span);
    // Closes the connection: the service stops reading, nothing more is told.
    void cancel();
    bool running() const { return socket_ != nullptr; }

signals:
    // Each day as its note comes: the days answered of all asked.
    void progress(int daysDone, int daysTotal);
    // The whole span, once its end line came.
    void finished(std::shared_ptr<const StationDays> days);
    // The service's words (an error, a refusal, busy), or why it could not be asked.
    void failed(const QString& message);

private:
    void readLines();
    // True once the answer ended, one way or the other.
    bool take(const QByteArray& line);
    void fail(const QString& message);
    void close();

    QLocalSocket* socket_ = nullptr;
    LineFramer framer_;
    std::string serial_;
    DaySpan span_;
    int daysTotal_ = 0;
    std::unique_ptr<StationDays> days_;
    bool asked_ = false;
};

}  // namespace pravolix
