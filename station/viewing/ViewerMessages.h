#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "MonitorState.h"
#include "ReadingHistory.h"
#include "RunMessage.h"
#include "StationDays.h"
#include "StationState.h"
#include "TakenReading.h"

namespace pravolix {

// The station service's viewer socket: one JSON object per line, both ways.
inline constexpr const char* kDefaultSocketPath = "/run/pravolix/pravolixd.sock";
// Root and this group's members may look and act.
inline constexpr const char* kViewerGroup = "pravolix";
// A viewer's line, newline included; a longer one drops the viewer.
inline constexpr int kMaxViewerLineBytes = 4096;
inline constexpr const char* kRefusalText =
    "Only root and members of the group pravolix may use the station service";
// How a busy service's line begins; what follows says how full it is.
inline constexpr const char* kBusyText = "The station service is busy";
// A runs request reaches back at most this many days, a days request spans at most as many.
inline constexpr int kMaxRunDays = 366;
// At most this many readings go in one history line.
inline constexpr int kHistoryReadingsPerLine = 500;
// At most this many readings go in one days line (about 40 KB).
inline constexpr std::size_t kDaysReadingsPerLine = 4000;
// A serial as the service names its logs by it: it becomes part of a file name.
inline constexpr std::size_t kMaxSerialBytes = 64;

// A viewer's line the service cannot take; the text goes back in an error line.
class BadViewerRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A service's line a viewer cannot take.
class BadViewerMessage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ViewerRequest {
    enum class Op { Status, Watch, History, Stop, Start, Runs, Days };
    Op op = Op::Status;
    std::vector<std::string> serials;  // watch, runs: empty is every station, also later ones
    std::string serial;                // history, stop, start, days
    int days = 1;                      // runs: today and the days before, 1 to kMaxRunDays
    DaySpan span{};                    // days: the service's local days, both ends included
};

// One pump-down a station cut, as a runs answer gives it: the few figures
// a line shows, and the whole run topic's JSON object (`runPayload`).
struct ViewedRun {
    std::string serial;
    QDateTime start;
    std::optional<double> toWarningLevelSeconds;
    int lowest = 0;
    std::string verdict;
    QByteArray json;
};

// One judged reading of one station.
struct ViewedReading {
    std::string serial;
    TakenReading reading;
};

// One station as a viewer sees it. Its state follows from its link and
// requests (viewedState); its last reading keeps its own time and state.
struct StationView {
    std::string serial;
    LinkState link = LinkState::Answering;
    bool requests = false;
    std::string log;      // path of the day's log
    std::string summary;  // the station's words on systemd's status line
    std::optional<TakenReading> last;
    bool gone = false;  // only in a pushed station line
};

// The station's word, as its broker state topic gives it: "monitoring",
// "stopped", "no-reply" or "lost" (a station the service holds is connected).
StationState viewedState(const StationView& station);

// Whole lines, each ending in "\n".
QByteArray encodeRequest(const ViewerRequest& request);
// Takes one line with or without its "\n".
ViewerRequest decodeRequest(const QByteArray& line);

// STATION objects, as they stand in a status line.
QJsonObject encodeStation(const StationView& station);
StationView decodeStation(const QJsonObject& object);

// {"type":"reading",...} lines.
QByteArray encodeReading(const ViewedReading& reading);
ViewedReading decodeReading(const QByteArray& line);

// What the service sends, one line each.
QByteArray encodeHello(const std::string& version, const std::string& user);
QByteArray encodeRefusal();
// The service serves `viewers` and takes no more of this one: `message`
// begins with kBusyText.
QByteArray encodeBusy(std::size_t viewers, const std::string& message);
QByteArray encodeError(const std::string& message);
QByteArray encodeStatus(const std::vector<StationView>& stations);
QByteArray encodeStationLine(const StationView& station);  // {"type":"station",...}
QByteArray encodeHistory(const std::string& serial, const std::vector<TakenReading>& readings);
QByteArray encodeHistoryEnd(const std::string& serial);
QByteArray encodeDone(ViewerRequest::Op op, const std::string& serial);
// {"type":"run","run":{...}} with the run topic's object; {"type":"runs-end"}.
QByteArray encodeRun(const std::string& serial, const JudgedRun& run);
QByteArray encodeRunsEnd();
// A days answer: {"type":"days",...} lines with the readings [first, last)
// of `history`, a {"type":"day",...} note after each day's readings, then
// {"type":"days-end",...}. A days line holds at most kDaysReadingsPerLine
// readings: "at" (ms since the epoch), "steps" (ms from the one before, the
// first from "at"), "values", and "states", a letter each (i, o, w, e;
// upper case when a gap comes before the reading).
QByteArray encodeDaysReadings(const std::string& serial, const ReadingHistory& history,
                              std::size_t first, std::size_t last);
QByteArray encodeDayNote(const std::string& serial, const DayNote& note);
QByteArray encodeDaysEnd(const std::string& serial);

// Any line the service sends, decoded; raises BadViewerMessage.
struct ServiceMessage {
    enum class Type {
        Hello, Refused, Busy, Error, Status, Reading, Station, History, HistoryEnd, Done, Run,
        RunsEnd, Days, Day, DaysEnd
    };
    Type type = Type::Error;
    std::string version;                               // hello
    std::string user;                                  // hello
    std::string message;                               // refused, busy, error
    std::size_t viewers = 0;                           // busy
    std::vector<StationView> stations;                 // status
    ViewedReading reading;                             // reading
    StationView station;                               // station
    std::string serial;                                // history, history-end, done, days...
    ViewerRequest::Op op = ViewerRequest::Op::Status;  // done
    std::vector<TakenReading> readings;                // history, oldest first
    ViewedRun run;                                     // run
    std::vector<ReadingHistory::Entry> entries;        // days, oldest first
    DayNote day;                                       // day
};
ServiceMessage decodeServiceMessage(const QByteArray& line);

}  // namespace pravolix
