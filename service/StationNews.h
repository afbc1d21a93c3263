#pragma once

#include <optional>

#include "TakenReading.h"
#include "ViewerMessages.h"

namespace pravolix::service {

// What a station tells its viewers, as a value that crosses from its
// monitoring thread to the service's: how it stands now, and the judged
// reading that changed it, if one did.
struct StationNews {
    StationView view;
    std::optional<TakenReading> reading;
    // A pump-down that just ended, judged.
    std::optional<JudgedRun> run;
};

}  // namespace pravolix::service
