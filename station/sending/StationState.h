#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "MonitorState.h"

namespace pravolix {

// How a station stands as a whole, in the one word its broker state topic,
// its viewers' station line and pravolixctl give it.
enum class StationState { NotConnected, Monitoring, Stopped, NoReply, Lost };

// The rule, for the window's own session and the service's stations alike:
// a trouble with the link outranks the requests; requests that do not run,
// whoever or whatever stopped them, are "stopped".
StationState stationState(bool connected, LinkState link, bool requesting);

// "not-connected", "monitoring", "stopped", "no-reply" or "lost".
std::string stationStateName(StationState state);
// The state of one of those words; nothing for any other text.
std::optional<StationState> stationStateFromName(std::string_view name);

}  // namespace pravolix
