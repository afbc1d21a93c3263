/*
 * Takes the format and clears the last state only once the file exists, so a failed create changes
 * neither.
 */
#include "OnDemandLog.h"

namespace pravolix {

void OnDemandLog::start(const std::string& path, const LogFormat& format) {
    file_.create(path);
    format_ = format;
    restart();
}

void OnDemandLog::write(const TakenReading& reading, bool stateChanged) {
    file_.write(format_.record(reading.text, reading.time), stateChanged);
}

}  // namespace pravolix
