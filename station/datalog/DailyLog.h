#pragma once

#include <QDate>
#include <QDateTime>
#include <memory>
#include <string>

#include "DataLogFile.h"
#include "LogFormat.h"

namespace pravolix {

// The service's data logs of one monitor, one file a day in the log folder
// (`LogFormat::dailyFileName`), in the window's log layout, so the Trend
// opens them. A reading goes into the file of its own local date; a new day closes the
// old file for good, so a clock set back writes on in the newer day's file
// instead of reopening a closed one. A file already there (a restart that
// day) is added to, never emptied; a record a power cut left half written at
// its end is taken back first, so the next one starts on a line of its own.
class DailyLog {
public:
    DailyLog(std::string folder, std::string serial, std::string version,
             std::shared_ptr<LogSync> sync = LogSync::shared());

    // The layout of the next file opened; the open one keeps its own.
    void setFormat(const LogFormat& format) { format_ = format; }
    // Raises with the operating system's reason; a failed record leaves no
    // part of itself behind, and the next write tries again. `syncNow` puts
    // the record on the disk at once instead of within the second.
    void write(const std::string& readingText, const QDateTime& time, bool syncNow = false);
    // Raises when the close fails.
    void close();

    bool isOpen() const { return file_.isOpen(); }
    // The date of the open file, or of the last one.
    const QDate& day() const { return day_; }
    std::string pathFor(const QDate& day) const;

private:
    void open(const QDate& day);
    // Takes back a half-written last line and the missing part of a header
    // cut short; `size` is the file's size at the open.
    void mendEnd(long long size);

    std::string folder_;
    std::string serial_;
    std::string version_;
    LogFormat format_;
    LogFormat openFormat_;
    DataLogFile file_;
    QDate day_;
};

}  // namespace pravolix
