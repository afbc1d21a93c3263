#pragma once

#include <chrono>
#include <cstdint>

namespace pravolix {

// Milliseconds on the steady clock, as a plain number an atomic can hold.
inline std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace pravolix
