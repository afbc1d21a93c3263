#include "TimeText.h"

#include "JsonText.h"

namespace pravolix {

std::string timeText(const QDateTime& time) {
    std::string text;
    if (mqtt::json::appendIsoTime(text, time)) return text;
    // Outside what the quick form holds: Qt's own words for it.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace pravolix
