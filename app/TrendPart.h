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
    virtual ~TrendPart() = default;

    virtual QWidget* widget() = 0;
    virtual void addReading(const TakenReading& reading) = 0;
    virtual void setWarningLevel(std::uint16_t level) = 0;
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
