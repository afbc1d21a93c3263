#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pravolix {

// The Connect / Monitor / Stop Monitor button's state. Never NotConnected
// again once a monitor has been connected.
enum class MonitorState : std::uint16_t { NotConnected = 0, Connected = 1, Monitoring = 2 };

// Whether the connected monitor is heard from.
enum class LinkState {
    Answering,     // readings arrive, or none are asked for
    NotAnswering,  // requests go out, no reading line comes back
    Lost,          // the driver lost the device; looking for it again
};

// "answering", "no-reply" or "lost", as the viewers' lines carry them.
std::string linkStateName(LinkState link);
// The link of one of those words; nothing for any other text.
std::optional<LinkState> linkStateFromName(std::string_view name);

}  // namespace pravolix
