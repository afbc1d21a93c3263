#include "DailyLog.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "DataLogFolder.h"
#include "LogCursor.h"

namespace pravolix {
DailyLog::DailyLog(std::string folder, std::string serial, std::string version,
                   std::shared_ptr<LogSync> sync)
    : folder_(std::move(folder)),
      serial_(std::move(serial)),
      version_(std::move(version)),
      file_(std::move(sync)) {}

std::string DailyLog::pathFor(const QDate& day) const {
    return dataLogPath(folder_, LogFormat::dailyFileName(serial_, day));
}

void DailyLog::write(const std::string& readingText, const QDateTime& time, bool syncNow) {
    const QDate date = time.date();
    // Only a later date moves on; an earlier one (the clock set back) stays
    // in the day already open, whose file holds the newest records.
    if (!day_.isValid() || date > day_) {
        close();
        open(date);
    } else if (!file_.isOpen()) {
        open(day_);
    }
    file_.write(openFormat_.record(readingText, time), syncNow);
}

void DailyLog::open(const QDate& day) {
    day_ = day;
    openFormat_ = format_;
    const long long size = file_.append(pathFor(day));
    try {
        mendEnd(size);
    } catch (...) {
        // Without its header the file is no log: the next record tries afresh.
        file_.close();
        throw;
    }
}

void DailyLog::mendEnd(long long size) {
    const std::string header = openFormat_.header(version_, serial_);
    // The file's end, long enough to hold a whole record, or the whole header.
    const long long from =
        std::max(0LL, size - static_cast<long long>(header.size() + LogCursor::kRecordRoom));
    std::string tail;
    if (size > 0) {
        std::ifstream in(pathFor(day_), std::ios::binary);
        in.seekg(from);
        tail.assign(std::istreambuf_iterator<char>(in), {});
        tail.resize(std::min(tail.size(), static_cast<std::size_t>(size - from)));
    }
    const std::size_t lineEnd = tail.rfind(kLogLineEnd);
    if (lineEnd == std::string::npos && from > 0) {
        // Not a line this program wrote: it is kept, and ended.
        file_.write(kLogLineEnd);
        return;
    }
    const long long whole =
        lineEnd == std::string::npos ? 0 : from + static_cast<long long>(lineEnd + kLogLineEnd.size());
    if (whole < size) file_.truncate(whole);
    // A header cut short is finished; anything else there is left as it is.
    if (from > 0 || whole >= static_cast<long long>(header.size())) return;
    const std::string_view kept(tail.data(), static_cast<std::size_t>(whole));
    if (std::string_view(header).starts_with(kept))
        file_.write(std::string_view(header).substr(kept.size()));
}

void DailyLog::close() { file_.close(); }

}  // namespace pravolix
