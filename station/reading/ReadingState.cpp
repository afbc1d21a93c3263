#include "ReadingState.h"

#include <array>
#include <utility>

namespace pravolix {
namespace {

constexpr std::array<std::pair<ReadingState, std::string_view>, 4> kNames{{
    {ReadingState::InitialDelay, "initial-delay"},
    {ReadingState::VacuumOk, "ok"},
    {ReadingState::VacuumWarning, "warning"},
    {ReadingState::MonitorError, "error"},
}};

}  // namespace

std::string readingStateName(ReadingState state) {
    for (const auto& [candidate, name] : kNames)
        if (candidate == state) return std::string(name);
    return "ok";
}

std::optional<ReadingState> readingStateFromName(std::string_view name) {
    for (const auto& [state, candidate] : kNames)
        if (candidate == name) return state;
    return std::nullopt;
}

}  // namespace pravolix
