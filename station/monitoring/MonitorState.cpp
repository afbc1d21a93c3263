#include "MonitorState.h"

#include <array>
#include <utility>

namespace pravolix {
namespace {

constexpr std::array<std::pair<LinkState, std::string_view>, 3> kNames{{
    {LinkState::Answering, "answering"},
    {LinkState::NotAnswering, "no-reply"},
    {LinkState::Lost, "lost"},
}};

}  // namespace

std::string linkStateName(LinkState link) {
    for (const auto& [candidate, name] : kNames)
        if (candidate == link) return std::string(name);
    return "answering";
}

std::optional<LinkState> linkStateFromName(std::string_view name) {
    for (const auto& [link, candidate] : kNames)
        if (candidate == name) return link;
    return std::nullopt;
}

}  // namespace pravolix
