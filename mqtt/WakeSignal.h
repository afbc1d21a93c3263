#pragma once

namespace pravolix::mqtt {

// A file descriptor that another thread makes readable, so a thread that
// waits on its network socket wakes at once when there is work for it,
// instead of looking every few milliseconds.
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // From any thread; never waits.
    void notify();
    // Readable from notify() until drain().
    int fd() const { return fd_; }
    void drain();

private:
    int fd_;
};

}  // namespace pravolix::mqtt
