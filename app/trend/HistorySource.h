#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DailyLogNames.h"
#include "StationDays.h"

namespace pravolix {

// Where "Open history…" finds a station's days: a log folder here; the
// station service's own days would be a second kind. Its calls run on a
// worker thread, never on the window's (a folder may be large, a service
// slow to answer), so a source holds values only and may be shared.
class HistorySource {
public:
    virtual ~HistorySource() = default;
    // Where the days are, in words (a folder's path).
    virtual QString place() const = 0;
    // The monitors it holds days of.
    virtual std::vector<SerialDays> serials() const = 0;
    // The days of `serial` in `span` as one series; empty when `progress`
    // stopped it.
    virtual std::optional<StationDays> readDays(const std::string& serial, const DaySpan& span,
                                                std::uint16_t warningLevel,
                                                const DaysProgress& progress) const = 0;
};

// The daily logs in a log folder: the window's own, or the service's LogDir.
class FolderHistory final : public HistorySource {
public:
    explicit FolderHistory(QString folder) : folder_(std::move(folder)) {}
    QString place() const override { return folder_; }
    std::vector<SerialDays> serials() const override {
        return serialsInFolder(folder_.toStdString());
    }
    std::optional<StationDays> readDays(const std::string& serial, const DaySpan& span,
                                        std::uint16_t warningLevel,
                                        const DaysProgress& progress) const override {
        StationDaysQuery query;
        query.folder = folder_.toStdString();
        query.serial = serial;
        query.span = span;
        query.warningLevel = warningLevel;
        return readStationDays(query, progress);
    }

private:
    const QString folder_;
};

// A span of one monitor's days, and where to read them.
struct HistoryRequest {
    std::shared_ptr<const HistorySource> source;
    std::string serial;
    DaySpan span;
};

}  // namespace pravolix
