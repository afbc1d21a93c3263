#include "ServiceSocketPath.h"

#include <unistd.h>

#include "SettingsStore.h"
#include "ViewerMessages.h"

namespace pravolix {

std::string serviceSocketPath(const std::vector<std::string>& settingsFiles) {
    for (const std::string& file : settingsFiles) {
        // A user outside the group may not read the service's file; the
        // service then refuses such a user anyway, on the default path.
        if (::access(file.c_str(), R_OK) != 0) continue;
        std::string socket = SettingsStore(file).loadService().Socket;
        if (!socket.empty()) return socket;
    }
    return kDefaultSocketPath;
}

}  // namespace pravolix
