/*
 * Turns reading states into words and back through one table, so both directions agree.
 */
#include "ReadingState.h"

#include "WordTable.h"

namespace pravolix {
namespace {

constexpr WordTable<ReadingState, 4> kNames{{{
    {ReadingState::InitialDelay, "initial-delay"},
    {ReadingState::VacuumOk, "ok"},
    {ReadingState::VacuumWarning, "warning"},
    {ReadingState::MonitorError, "error"},
}}};

}  // namespace

std::string readingStateName(ReadingState state) {
    return std::string(kNames.wordOf(state, "ok"));
}

std::optional<ReadingState> readingStateFromName(std::string_view name) {
    // The match is exact, so "OK" in capitals gives nothing.
    return kNames.valueOf(name);
}

}  // namespace pravolix
