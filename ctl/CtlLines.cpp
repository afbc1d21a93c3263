#include "CtlLines.h"

#include "TimeText.h"

namespace pravolix::ctl {

std::string stationLine(const StationView& station) {
    return station.serial + " " + station.summary;
}

std::string readingLine(const ViewedReading& reading) {
    return timeText(reading.reading.time) + " " + reading.serial + " " +
           std::to_string(reading.reading.value) + " " + readingStateName(reading.reading.state);
}

}  // namespace pravolix::ctl
