#pragma once

#include <cstdint>

#include "KernelSerialDriver.h"

namespace pravolix::d2xx {

// One open ttyUSB: what a D2XX handle points to in the kernel driver's table.
struct KernelSerialDriver::Port {
    int descriptor = -1;
    std::uint32_t readTimeoutMs = 0;
    std::uint32_t writeTimeoutMs = 0;
};

}  // namespace pravolix::d2xx
