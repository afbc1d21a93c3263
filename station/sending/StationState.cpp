#include "StationState.h"

#include <array>
#include <utility>

namespace pravolix {
namespace {

constexpr std::array<std::pair<StationState, std::string_view>, 5> kNames{{
    {StationState::NotConnected, "not-connected"},
    {StationState::Monitoring, "monitoring"},
    {StationState::Stopped, "stopped"},
    {StationState::NoReply, "no-reply"},
    {StationState::Lost, "lost"},
}};

}  // namespace

StationState stationState(bool connected, LinkState link, bool requesting) {
    if (!connected) return StationState::NotConnected;
    if (link == LinkState::Lost) return StationState::Lost;
    if (link == LinkState::NotAnswering) return StationState::NoReply;
    return requesting ? StationState::Monitoring : StationState::Stopped;
}

std::string stationStateName(StationState state) {
    for (const auto& [candidate, name] : kNames)
        if (candidate == state) return std::string(name);
    return "stopped";
}

std::optional<StationState> stationStateFromName(std::string_view name) {
    for (const auto& [state, candidate] : kNames)
        if (candidate == name) return state;
    return std::nullopt;
}

}  // namespace pravolix
