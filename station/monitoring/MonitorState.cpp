/*
 * Maps link states to words and back through one table, so both directions agree and a new state
 * needs its row in kNames.
 */
#include "MonitorState.h"

#include "WordTable.h"

namespace pravolix {
namespace {

constexpr WordTable<LinkState, 3> kNames{{{
    {LinkState::Answering, "answering"},
    {LinkState::NotAnswering, "no-reply"},
    {LinkState::Lost, "lost"},
}}};

}  // namespace

std::string linkStateName(LinkState link) {
    return std::string(kNames.wordOf(link, "answering"));
}

std::optional<LinkState> linkStateFromName(std::string_view name) {
    return kNames.valueOf(name);
}

}  // namespace pravolix
