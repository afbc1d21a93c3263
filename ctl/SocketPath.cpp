#include "SocketPath.h"

#include <unistd.h>

#include "SettingsStore.h"
#include "ViewerMessages.h"

namespace pravolix::ctl {

std::string socketPath(const char* environment, const std::string& settingsFile) {
    if (environment && *environment) return environment;
    // A user outside the group may not read the file; the service then
    // refuses such a user anyway, on the default path.
    if (::access(settingsFile.c_str(), R_OK) == 0) {
        std::string socket = SettingsStore(settingsFile).loadService().Socket;
        if (!socket.empty()) return socket;
    }
    return kDefaultSocketPath;
}

}  // namespace pravolix::ctl
