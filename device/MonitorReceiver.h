#pragma once

#include <optional>

#include "MonitorPort.h"
#include "Reading.h"
#include "ReceiveText.h"

namespace pravolix {

// The reception half of the 100 ms tick: read what is waiting, append it,
// cut at most one line and turn a reading line into a reading.
class MonitorReceiver {
public:
    explicit MonitorReceiver(MonitorPort& port);

    std::optional<Reading> tick();
    // Whether the last tick's status query or read failed.
    bool callFailed() const { return callFailed_; }
    // Drops an unfinished line, so bytes of a lost connection never start
    // a line of the next one.
    void dropPending() { receiveText_ = ReceiveText(); }

    ReceiveText& receiveText() { return receiveText_; }

private:
    MonitorPort& port_;
    ReceiveText receiveText_;
    bool callFailed_ = false;
};

}  // namespace pravolix
