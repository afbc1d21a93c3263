#pragma once

#include <optional>
#include <string>

namespace pravolix::service {

// A secret systemd hands over (LoadCredential=): the file `name` in
// $CREDENTIALS_DIRECTORY. Nothing when the variable or the file is missing or
// unreadable. One line end at the end is not part of the secret (editors and
// `echo` add one).
std::optional<std::string> readCredential(const std::string& name);

inline constexpr const char* kMailPasswordCredential = "mail-password";
inline constexpr const char* kMqttPasswordCredential = "mqtt-password";

}  // namespace pravolix::service
