#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    // The module's entry point takes the settings store, the message boxes
    // and the run's readings so far, and returns a new TrendPart that the
    // caller owns.
    static constexpr const char* kEntryName = "pravolix_trend_part_create";
    static constexpr const char* kName = "trend";

    virtual ~TrendPart() = default;

    virtual QWidget* widget() = 0;
    // `gapBefore`: nothing was read for a while before it; the line breaks.
    virtual void addReading(const TakenReading& reading, bool gapBefore) = 0;
    virtual void setWarningLevel(std::uint16_t level) = 0;
    // Where data logs are written: "Open log…" and "Save picture…" start there.
    virtual void setLogFolder(const QString& folder) = 0;
    // The connected monitor, named in picture titles and file names.
    virtual void setDeviceSerial(const QString& serial) = 0;
    // The station service the window is attached to (its socket) and the
    // stations it holds: "Open history…" offers their days. An empty path
    // while the window is not attached.
    virtual void setStationService(const QString& socketPath,
                                   const std::vector<std::string>& serials) = 0;
    // The first time beside `mainWindow` unless it has a place of its own.
    virtual void showBeside(const QWidget* mainWindow) = 0;
    virtual const ReadingHistory& liveHistory() const = 0;
};

}  // namespace pravolix
