#pragma once

#include <cstddef>
#include <string_view>

// The settings file's section names, each spelled once, for the store's own
// sources (not a public header of the store).
namespace pravolix::sections {

inline constexpr std::string_view kWindow = "Window";
inline constexpr std::string_view kSystem = "System";
inline constexpr std::string_view kConfig = "Config";
inline constexpr std::string_view kMail = "Mail";
inline constexpr std::string_view kTrend = "Trend";
inline constexpr std::string_view kMqtt = "MQTT";
inline constexpr std::string_view kService = "Service";
inline constexpr std::string_view kRuns = "Runs";
// A marked reference run's key is this and the monitor's serial.
inline constexpr std::string_view kReferencePrefix = "Reference_";
inline constexpr std::size_t kMaxTextLength = 2047;

}  // namespace pravolix::sections
