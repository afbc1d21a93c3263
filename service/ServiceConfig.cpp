/*
 * Turns one settings file and two credentials into the single value the service runs on.
 */
#include "ServiceConfig.h"

#include "Credentials.h"
#include "SettingsStore.h"
#include "VacuumRule.h"

namespace pravolix::service {

ServiceConfig loadServiceConfig(const std::string& path) {
    const SettingsStore store(path);
    // The strict check comes before the first load, so a bad value ends the call with an exception
    // and no half-filled config is returned.
    store.checkStrictly(VacuumRule::kHighestReading);
    ServiceConfig config;
    config.path = path;
    store.load(config.monitoring, {});
    config.mail = store.loadMailServer();
    config.network = store.loadPlantNetwork();
    config.service = store.loadService();
    config.runs = store.loadRuns();
    config.references = store.loadReferences();
    config.mailPassword = readCredential(kMailPasswordCredential);
    config.mqttPassword = readCredential(kMqttPasswordCredential);
    return config;
}

}  // namespace pravolix::service
