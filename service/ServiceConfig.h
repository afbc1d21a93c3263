#pragma once

#include <map>
#include <optional>
#include <string>

#include "Settings.h"

namespace pravolix::service {

// Everything the service takes from its settings file and its credentials,
// as one value that crosses to each monitoring thread.
struct ServiceConfig {
    std::string path;
    Settings monitoring;
    MailServerSettings mail;
    PlantNetworkSettings network;
    ServiceSettings service;
    // [Runs]: the thresholds and the marked reference runs by serial.
    RunsSettings runs;
    std::map<std::string, std::string> references;
    // Nothing when the credential is missing.
    std::optional<std::string> mailPassword;
    std::optional<std::string> mqttPassword;
};

// Reads the file strictly: raises BadSetting (file, line, key) for a bad value
// and for an unreadable file. Then the passwords from the credentials.
ServiceConfig loadServiceConfig(const std::string& path);

}  // namespace pravolix::service
