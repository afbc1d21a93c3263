/*
 * Takes a daily log's file name apart from its end, since the serial before the day has no fixed
 * length, and gathers such names by serial. Length, prefix and suffix are checked first, then the
 * six digits, then whether the window's log could have that name. Last, the name is built again
 * from its parts and must come out the same. The folder listing goes through the same parser, so
 * both ways in agree on what a daily log is.
 */
#include "DailyLogNames.h"

#include <QDir>
#include <algorithm>
#include <array>
#include <map>

#include "LogFormat.h"

namespace pravolix {
namespace {

constexpr std::string_view kDailySuffix = ".txt";
// "_yymmdd" before the suffix.
constexpr std::size_t kDayDigits = 6;

std::optional<int> twoDigits(std::string_view text) {
    if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
        return std::nullopt;
    return (text[0] - '0') * 10 + (text[1] - '0');
}

// "240131" gives 24, 1 and 31. A short text fails at its first missing pair, before substr could
// start past the end. Characters after the sixth are not looked at, so a caller that needs exactly
// six checks the size itself.
std::optional<std::array<int, 3>> threeTwoDigits(std::string_view text) {
    std::array<int, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto part = twoDigits(text.substr(2 * i, 2));
        if (!part) return std::nullopt;
        parts[i] = *part;
    }
    return parts;
}

// PRAVOLIX_<yymmdd>_<hhnnss>.txt: the window's log, whose first six digits
// would pass for a serial.
bool windowLogName(std::string_view fileName, std::string_view serial, std::string_view day) {
    const auto date = threeTwoDigits(serial);
    const auto time = threeTwoDigits(day);
    // A six-digit serial that makes no date, such as 251340 with its month 13, still passes as a
    // serial further down.
    if (serial.size() != kDayDigits || !date || !time) return false;
    const QDateTime start(QDate(2000 + (*date)[0], (*date)[1], (*date)[2]),
                          QTime((*time)[0], (*time)[1], (*time)[2]));
    return start.isValid() && LogFormat::fileName(start) == fileName;
}

}  // namespace

std::optional<DailyLogName> dailyLogName(std::string_view fileName) {
    // The 2 stands for at least one character of serial and the separator. It keeps the stem at
    // eight characters or more, so the subtractions below cannot wrap around.
    const std::size_t least = kLogFilePrefix.size() + 2 + kDayDigits + kDailySuffix.size();
    if (fileName.size() < least || !fileName.starts_with(kLogFilePrefix) ||
        !fileName.ends_with(kDailySuffix))
        return std::nullopt;
    const std::string_view stem = fileName.substr(
        kLogFilePrefix.size(), fileName.size() - kLogFilePrefix.size() - kDailySuffix.size());
    // The separator is dropped unseen here; the comparison with the rebuilt name decides on it.
    const std::string_view serial = stem.substr(0, stem.size() - kDayDigits - 1);
    const std::string_view day = stem.substr(stem.size() - kDayDigits);
    const auto digits = threeTwoDigits(day);
    if (!digits || windowLogName(fileName, serial, day)) return std::nullopt;
    const QDate date(2000 + (*digits)[0], (*digits)[1], (*digits)[2]);
    if (!date.isValid()) return std::nullopt;
    DailyLogName name{std::string(serial), date};
    // Only a name the writer's own rule gives back.
    if (LogFormat::dailyFileName(name.serial, date) != fileName) return std::nullopt;
    return name;
}

std::vector<SerialDays> serialsAmong(const std::vector<std::string>& fileNames) {
    std::map<std::string, SerialDays> bySerial;
    for (const std::string& fileName : fileNames) {
        const auto name = dailyLogName(fileName);
        if (!name) continue;
        // A new entry has two invalid dates, which its first name fills.
        SerialDays& days = bySerial[name->serial];
        days.serial = name->serial;
        if (!days.first.isValid() || name->day < days.first) days.first = name->day;
        if (!days.last.isValid() || name->day > days.last) days.last = name->day;
        // Counts names, so one given twice counts twice.
        ++days.days;
    }
    std::vector<SerialDays> serials;
    for (auto& [serial, days] : bySerial) serials.push_back(std::move(days));
    return serials;
}

std::vector<SerialDays> serialsInFolder(const std::string& folder) {
    const QDir dir(folder.empty() ? QDir::currentPath() : QString::fromStdString(folder));
    const QString pattern =
        QString::fromLatin1(kLogFilePrefix.data(), static_cast<qsizetype>(kLogFilePrefix.size())) +
        QStringLiteral("*") +
        QString::fromLatin1(kDailySuffix.data(), static_cast<qsizetype>(kDailySuffix.size()));
    std::vector<std::string> names;
    // The pattern is a coarse filter that ignores case; dailyLogName has the last word.
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Readable))
        names.push_back(name.toStdString());
    return serialsAmong(names);
}

}  // namespace pravolix
