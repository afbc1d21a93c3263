#pragma once

#include <memory>
#include <string>
#include <vector>

#include "D2xxFunctions.h"
#include "SerialBridgeScan.h"

namespace pravolix::d2xx {

// The twelve D2XX calls served by the Linux kernel's FTDI serial driver: a
// bridge bound to it is a /dev/ttyUSB<n> whose USB device in sysfs carries the
// description (product string) and serial number. The line is set with
// termios and the modem-control ioctls; the status query is FIONREAD.
//
// The table's entries are plain function pointers, so they forward to the one
// live driver; construct one per process (the program passes "/dev" and
// "/sys", tests pass temporary folders).
class KernelSerialDriver {
public:
    KernelSerialDriver(std::string devRoot, std::string sysRoot);
    ~KernelSerialDriver();
    KernelSerialDriver(const KernelSerialDriver&) = delete;
    KernelSerialDriver& operator=(const KernelSerialDriver&) = delete;

    Functions functions() const;
    // Whether a bridge bound to this driver describes itself as a monitor;
    // read from sysfs alone, nothing is opened.
    bool holdsMonitor() const;

    Status listDevices(void* arg1, void* arg2, std::uint32_t flags);
    Status openEx(void* arg, std::uint32_t flags, Handle* handle);
    Status close(Handle handle);
    Status read(Handle handle, void* buffer, std::uint32_t count, std::uint32_t* done);
    Status write(Handle handle, const void* buffer, std::uint32_t count, std::uint32_t* done);
    Status setBaudRate(Handle handle, std::uint32_t baud);
    Status setDataCharacteristics(Handle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                  std::uint8_t parity);
    Status setFlowControl(Handle handle, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff);
    Status setModemLine(Handle handle, int line);
    Status setTimeouts(Handle handle, std::uint32_t readMs, std::uint32_t writeMs);
    Status getStatus(Handle handle, std::uint32_t* rxBytes, std::uint32_t* txBytes,
                     std::uint32_t* events);

private:
    struct Port;
    Port* portOf(Handle handle) const;

    std::string devRoot_;
    std::string sysRoot_;
    std::vector<SerialBridge> listed_;  // as of the last count query
    std::vector<std::unique_ptr<Port>> open_;
};

}  // namespace pravolix::d2xx
