#include "DailyLog.h"

#include "DataLogFolder.h"

namespace pravolix::service {
namespace {

// A serial comes from the bridge's memory: only what is safe in a file name stays.
std::string safeFileNamePart(const std::string& text) {
    std::string safe = text;
    for (char& c : safe) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                           (c >= 'a' && c <= 'z') || c == '-' || c == '_';
        if (!plain) c = '_';
    }
    return safe.empty() ? "_" : safe;
}

}  // namespace

DailyLog::DailyLog(std::string folder, std::string serial, std::string version)
    : folder_(std::move(folder)), serial_(std::move(serial)), version_(std::move(version)) {}

std::string DailyLog::fileName(const std::string& serial, const QDate& day) {
    return "PRAVOLIX_" + safeFileNamePart(serial) + "_" +
           day.toString(QStringLiteral("yyMMdd")).toStdString() + ".txt";
}

std::string DailyLog::pathFor(const QDate& day) const {
    return dataLogPath(folder_, fileName(serial_, day));
}

void DailyLog::write(const std::string& readingText, const QDateTime& time) {
    const QDate date = time.date();
    // Only a later date moves on; an earlier one (the clock set back) stays
    // in the day already open, whose file holds the newest records.
    if (!day_.isValid() || date > day_) {
        close();
        open(date);
    } else if (!file_.isOpen()) {
        open(day_);
    }
    file_.write(openFormat_.record(readingText, time));
}

void DailyLog::open(const QDate& day) {
    day_ = day;
    openFormat_ = format_;
    if (file_.append(pathFor(day)) > 0) return;
    try {
        file_.write(openFormat_.header(version_, serial_));
    } catch (...) {
        // Without its header the file is no log: the next record tries afresh.
        file_.close();
        throw;
    }
}

void DailyLog::close() { file_.close(); }

}  // namespace pravolix::service
