#pragma once

#include <QDate>
#include <QDateTime>
#include <string>

#include "DataLogFile.h"
#include "LogFormat.h"

namespace pravolix::service {

// One monitor's data logs, one file a day: PRAVOLIX_<serial>_<yymmdd>.txt in
// the log folder, in the window's log layout, so the Trend opens them. A
// reading goes into the file of its own local date; a new day closes the
// old file for good, so a clock set back writes on in the newer day's file
// instead of reopening a closed one. A file already there (a restart that
// day) is added to, never emptied.
class DailyLog {
public:
    DailyLog(std::string folder, std::string serial, std::string version);

    // The layout of the next file opened; the open one keeps its own.
    void setFormat(const LogFormat& format) { format_ = format; }
    // Raises with the operating system's reason; a failed record leaves no
    // part of itself behind, and the next write tries again.
    void write(const std::string& readingText, const QDateTime& time);
    // Raises when the close fails.
    void close();

    bool isOpen() const { return file_.isOpen(); }
    // The date of the open file, or of the last one.
    const QDate& day() const { return day_; }
    std::string pathFor(const QDate& day) const;
    static std::string fileName(const std::string& serial, const QDate& day);

private:
    void open(const QDate& day);

    std::string folder_;
    std::string serial_;
    std::string version_;
    LogFormat format_;
    LogFormat openFormat_;
    DataLogFile file_;
    QDate day_;
};

}  // namespace pravolix::service
