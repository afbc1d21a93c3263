#pragma once

#include <QDate>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pravolix {

// A service's daily log, as its file name tells it.
struct DailyLogName {
    // As the name holds it (`LogFormat::serialInFileName`), which reads back
    // the same logs.
    std::string serial;
    QDate day;
};

// The serial and day of a daily log's file name (`LogFormat::dailyFileName`);
// none for any other file, the window's own logs
// (PRAVOLIX_<yymmdd>_<hhnnss>.txt) among them.
std::optional<DailyLogName> dailyLogName(std::string_view fileName);

// One monitor's daily logs in a folder.
struct SerialDays {
    std::string serial;
    QDate first;
    QDate last;
    int days = 0;
};

// The monitors whose daily logs are among `fileNames`, by serial; other
// files are passed over.
std::vector<SerialDays> serialsAmong(const std::vector<std::string>& fileNames);

// The same of the files in `folder` ("" for the current one); none where it
// cannot be listed.
std::vector<SerialDays> serialsInFolder(const std::string& folder);

}  // namespace pravolix
