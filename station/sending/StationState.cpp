/*
 * Reduces a station's connection, link and requests to one state, and translates states to words
 * and back through a single table, so both directions agree.
 */
#include "StationState.h"

#include "WordTable.h"

namespace pravolix {
namespace {

// A new state needs a row here and a higher count.
constexpr WordTable<StationState, 5> kNames{{{
    {StationState::NotConnected, "not-connected"},
    {StationState::Monitoring, "monitoring"},
    {StationState::Stopped, "stopped"},
    {StationState::NoReply, "no-reply"},
    {StationState::Lost, "lost"},
}}};

}  // namespace

// The order of the checks is the ranking: connected, link Lost and requesting still gives Lost.
StationState stationState(bool connected, LinkState link, bool requesting) {
    if (!connected) return StationState::NotConnected;
    if (link == LinkState::Lost) return StationState::Lost;
    if (link == LinkState::NotAnswering) return StationState::NoReply;
    return requesting ? StationState::Monitoring : StationState::Stopped;
}

std::string stationStateName(StationState state) {
    return std::string(kNames.wordOf(state, "stopped"));
}

std::optional<StationState> stationStateFromName(std::string_view name) {
    return kNames.valueOf(name);
}

}  // namespace pravolix
