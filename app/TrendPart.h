#pragma once

#include <cstdint>
#include <memory>

#include "MessageBoxes.h"
#include "ReadingHistory.h"
#include "SettingsStore.h"
#include "TakenReading.h"

class QString;
class QWidget;

namespace pravolix {

// What the window asks of the Trend window. The program loads it from a
// module of its own the first time the Trend button is pressed
// (TrendLauncher), so that Qt Charts and OpenGL are not loaded at start.
class TrendPart {
public:
    virtual ~TrendPart() = default;

    virtual QWidget* widget() = 0;
    // `gapBefore`: nothing was read for a while before it; the line breaks.
    virtual void addReading(const TakenReading& reading, bool gapBefore) = 0;
    virtual void setWarningLevel(std::uint16_t level) = 0;
    // Where data logs are written: "Open log…" and "Save picture…" start there.
    virtual void setLogFolder(const QString& folder) = 0;
    // The connected monitor, named in picture titles and file names.
    virtual void setDeviceSerial(const QString& serial) = 0;
    // The first time beside `mainWindow` unless it has a place of its own.
    virtual void showBeside(const QWidget* mainWindow) = 0;
    virtual const ReadingHistory& liveHistory() const = 0;
};

// The module's entry point: a new TrendPart, which the caller owns, holding
// the readings of the run so far.
using TrendPartEntry = TrendPart* (*)(const SettingsStore& store,
                                      std::shared_ptr<MessageBoxes> boxes, ReadingHistory& live);
inline constexpr const char* kTrendPartEntryName = "pravolix_trend_part_create";

}  // namespace pravolix
