#pragma once

namespace pravolix {

inline constexpr const char* AppVersion = "1.0.2.7";
inline constexpr const char* kProgramTitle = "Orvane Pravolix";
inline constexpr const char* kCollectHint = "Collect vacuum data to disk";
// The maker's web page; the about page shows its host name.
inline constexpr const char* kMakerUrl = "https://example.com/";
inline constexpr const char* kMakerHost = "example.com";

}  // namespace pravolix
