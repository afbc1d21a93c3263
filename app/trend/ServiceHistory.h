#pragma once

#include <QString>
#include <vector>

#include "HistorySource.h"

namespace pravolix {

// A station's days asked of the station service (`pravolixd`) the window is
// attached to, for an operator who cannot reach the service's LogDir. The
// days are read where the service keeps them and judged by its WLevel.
class ServiceHistory final : public HistorySource {
public:
    // `serials`: the stations the service holds, as the window last heard.
    ServiceHistory(QString socketPath, std::vector<SerialDays> serials)
        : socketPath_(std::move(socketPath)), serials_(std::move(serials)) {}

    QString place() const override;
    std::vector<SerialDays> serials() const override { return serials_; }
    // Asks on the calling worker thread, in an event loop of its own; the
    // service's words (an unknown serial, a refusal, busy, gone) are raised
    // as std::runtime_error.
    std::optional<StationDays> readDays(const std::string& serial, const DaySpan& span,
                                        std::uint16_t warningLevel,
                                        const DaysProgress& progress) const override;

private:
    const QString socketPath_;
    const std::vector<SerialDays> serials_;
};

}  // namespace pravolix
