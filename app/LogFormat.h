#pragma once

#include <QDateTime>
#include <QLocale>
#include <string>

namespace pravolix {

// The data log's file name, header and records, byte for byte. A date that
// is invalid or outside the years 1 to 9999 raises.
struct LogFormat {
    bool useTimeStamp = true;
    char separator = '\t';
    char timeSeparator = ':';

    static std::string fileName(const QDateTime& start);
    std::string header(const std::string& version, const std::string& serial) const;
    std::string record(const std::string& readingText, const QDateTime& now) const;
};

// The locale's separator between hours and minutes; ":" where it gives none.
char timeSeparatorOf(const QLocale& locale);

}  // namespace pravolix
