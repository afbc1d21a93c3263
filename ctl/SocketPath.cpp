/*
 * Takes a non-empty `environment` as the path as it stands, without consulting the settings file.
 */
#include "SocketPath.h"

#include "ServiceSocketPath.h"

namespace pravolix::ctl {

std::string socketPath(const char* environment, const std::string& settingsFile) {
    if (environment && *environment) return environment;
    return serviceSocketPath({settingsFile});
}

}  // namespace pravolix::ctl
