#pragma once

#include <string>

#include "StationHistory.h"
#include "ViewerMessages.h"

namespace pravolix::service {

class ViewerConnection;

// What a viewer's connection asks of the hub that serves it. The hub holds
// its connections and each connection only this, so neither header needs
// the other.
class ViewerDesk {
public:
    // A request the connection decoded.
    virtual void handle(ViewerConnection& viewer, const ViewerRequest& request) = 0;
    // The station's history, or null when there is no such station.
    virtual const StationHistory* history(const std::string& serial) const = 0;
    // The connection ended: the desk lets it go (later, never within this call).
    virtual void forget(ViewerConnection* viewer) = 0;

protected:
    ~ViewerDesk() = default;
};

}  // namespace pravolix::service
