#pragma once

#include <QDateTime>
#include <QLocale>
#include <array>
#include <string>
#include <string_view>

namespace pravolix {

// The data log's layout, the one the writer and the Trend's reader share.
// The header's first six lines: a labelled line carries its value after the
// label. Then, with time stamps, the column titles; every line ends in CR LF.
struct LogHeaderLine {
    std::string_view text;
    bool labelled = false;
};
inline constexpr std::string_view kLogRule = "-------------------------------";
inline constexpr std::array<LogHeaderLine, 6> kLogHeader = {{
    {"ORVANE PRAVOLIX LOG FILE"},
    {kLogRule},
    {"Application Version   : ", true},
    {"Pravolix Serial Number   : ", true},
    {kLogRule},
    {""},
}};
// The line of kLogHeader that carries the monitor's serial number.
inline constexpr std::size_t kLogSerialLine = 3;
inline constexpr std::array<std::string_view, 3> kLogColumnTitles = {"DATE", "TIME", "mm Hg"};
inline constexpr std::string_view kLogLineEnd = "\r\n";
// What the names of data logs, and of the Trend's pictures, begin with.
inline constexpr std::string_view kLogFilePrefix = "PRAVOLIX_";

// A record's local date and time, as its text shows them.
struct LogStamp {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The data log's file names, header and records, byte for byte. A date that
// is invalid or outside the years 1 to 9999 raises.
struct LogFormat {
    bool useTimeStamp = true;
    char separator = '\t';
    char timeSeparator = ':';

    // The window's log started at `start`: PRAVOLIX_<yymmdd>_<hhnnss>.txt.
    static std::string fileName(const QDateTime& start);
    // The service's log of `serial` for one local day: PRAVOLIX_<serial>_<yymmdd>.txt.
    static std::string dailyFileName(const std::string& serial, const QDate& day);
    // A file of `serial` stamped like the window's log (the Trend's pictures):
    // PRAVOLIX_<serial>_<yymmdd>_<hhnnss>.<suffix>.
    static std::string stampedFileName(const std::string& serial, const QDateTime& at,
                                       const std::string& suffix);
    // A serial as a file name holds it: anything but A-Z, a-z, 0-9, "-" and
    // "_" becomes "_" (a serial comes from the bridge's memory), "" becomes "_".
    static std::string serialInFileName(const std::string& serial);
    std::string header(const std::string& version, const std::string& serial) const;
    std::string record(const std::string& readingText, const QDateTime& now) const;
    // The same record from the local date and time worked out already
    // (`LocalHours::stampOf`), so a writer in a hurry needs no QDateTime.
    std::string record(const std::string& readingText, const LogStamp& stamp) const;
};

// The locale's separator between hours and minutes; ":" where it gives none.
char timeSeparatorOf(const QLocale& locale);

}  // namespace pravolix
