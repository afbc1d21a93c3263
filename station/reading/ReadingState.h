#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pravolix {

// How a judged reading stands: what the status label under the reading shows.
enum class ReadingState { InitialDelay, VacuumOk, VacuumWarning, MonitorError };

// "initial-delay", "ok", "warning" or "error": the word the broker, the
// viewers and pravolixctl give a reading's state.
std::string readingStateName(ReadingState state);
// The state of one of those words; nothing for any other text.
std::optional<ReadingState> readingStateFromName(std::string_view name);

}  // namespace pravolix
