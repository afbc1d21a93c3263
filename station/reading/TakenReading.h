#pragma once

#include <QDateTime>
#include <string>

#include "ReadingState.h"

namespace pravolix {

// One reading as the monitoring reports it to whoever listens: the window
// paints it, the trend plots it.
struct TakenReading {
    int value = 0;     // -99 to 999
    std::string text;  // plain decimal, as shown and logged
    QDateTime time;    // local time the reading was taken in
    ReadingState state = ReadingState::VacuumOk;
};

}  // namespace pravolix
