#pragma once

#include <cstdint>
#include <memory>

#include "MessageBoxes.h"
#include "ReadingHistory.h"
#include "SettingsStore.h"
#include "TakenReading.h"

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
    virtual void addReading(const TakenReading& reading) = 0;
    virtual void setWarningLevel(std::uint16_t level) = 0;
    // The first time beside `mainWindow` unless it has a place of its own.
    virtual void showBeside(const QWidget* mainWindow) = 0;
    virtual const ReadingHistory& liveHistory() const = 0;
};

}  // namespace pravolix
