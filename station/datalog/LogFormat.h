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

// The data log's file name, header and records, byte for byte. A date that
// is invalid or outside the years 1 to 9999 raises.
struct LogFormat {
    bool useTimeStamp = true;
    char separator = '\t';
    char timeSeparator = ':';

    static std::string fileName(const QDateTime& start);
    std::string header(const std::string& version, const std::string& serial) const;
    std::string record(const std::string& readingText, const QDateTime& now) const;
    // The same record from the local date and time worked out already
    // (`LocalHours::stampOf`), so a writer in a hurry needs no QDateTime.
    std::string record(const std::string& readingText, const LogStamp& stamp) const;
};

// The locale's separator between hours and minutes; ":" where it gives none.
char timeSeparatorOf(const QLocale& locale);

}  // namespace pravolix
