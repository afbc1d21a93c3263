#pragma once

#include <cstdint>

namespace pravolix {

// The Connect / Monitor / Stop Monitor button's state. Never NotConnected
// again once a monitor has been connected.
enum class MonitorState : std::uint16_t { NotConnected = 0, Connected = 1, Monitoring = 2 };

}  // namespace pravolix
