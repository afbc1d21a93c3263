#pragma once

namespace pravolix {

// How a judged reading stands: what the status label under the reading shows.
enum class ReadingState { InitialDelay, VacuumOk, VacuumWarning, MonitorError };

}  // namespace pravolix
