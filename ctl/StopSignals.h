#pragma once

#include <signal.h>

namespace pravolix::ctl {

// SIGINT and SIGTERM end a watch with status 0. They stay blocked but while
// a wait lets them in (waitMask, for ppoll), so one that comes between two
// waits is kept for the next one instead of lost. One at a time.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    const sigset_t* waitMask() const { return &waitMask_; }
    bool stopped() const;

private:
    sigset_t previousMask_;
    sigset_t waitMask_;
    struct sigaction previousInt_;
    struct sigaction previousTerm_;
};

}  // namespace pravolix::ctl
