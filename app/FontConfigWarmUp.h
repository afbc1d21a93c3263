#pragma once

#include <thread>

namespace pravolix {

// Loads the system's font configuration on a thread of its own while the
// main thread connects to the display; the first text measured then finds it
// loaded. finish() (or the destructor) waits for the load.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    void finish();

private:
    std::thread loader_;
};

}  // namespace pravolix
