#pragma once

#include <optional>

#include "ReadingState.h"
#include "TakenReading.h"

namespace pravolix {

// Where the monitoring session writes each judged reading: the window's log
// on demand, the service's daily logs. A record whose state differs from the
// one last written goes to the disk at once; the others within the second.
class ReadingRecorder {
public:
    virtual ~ReadingRecorder() = default;

    virtual bool recording() const = 0;
    // Raises with the operating system's reason; the next record tries again.
    void record(const TakenReading& reading) {
        const bool changed = lastState_ && *lastState_ != reading.state;
        write(reading, changed);
        lastState_ = reading.state;
    }

protected:
    virtual void write(const TakenReading& reading, bool stateChanged) = 0;
    // A new file begins: its first record has nothing to differ from.
    void restart() { lastState_.reset(); }

private:
    std::optional<ReadingState> lastState_;
};

}  // namespace pravolix
