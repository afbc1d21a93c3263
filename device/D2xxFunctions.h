#pragma once

#include <cstddef>
#include <cstdint>

// Our own declarations of the twelve D2XX calls the program uses, written
// from what the program passes and relies on.
#if defined(_WIN32)
#define PRAVOLIX_FTAPI __stdcall
#else
#define PRAVOLIX_FTAPI
#endif

namespace pravolix::d2xx {

using Status = std::uint32_t;
using Handle = void*;

constexpr Status kOk = 0;
constexpr Status kInvalidHandle = 1;
constexpr Status kDeviceNotFound = 2;
constexpr Status kDeviceNotOpened = 3;
constexpr Status kIoError = 4;
constexpr Status kInvalidParameter = 6;
// The vendor library has no code for a refused permission; only the kernel
// driver's table returns this one, so the user can be told how to mend it.
constexpr Status kAccessDenied = 0x80000001u;
// Returned by every operation when no library was loaded.
constexpr Status kNotLoaded = 0xFFFFFFFFu;

constexpr std::uint32_t kListNumberOnly = 0x80000000u;
constexpr std::uint32_t kListByIndex = 0x40000000u;
constexpr std::uint32_t kOpenBySerialNumber = 1;
constexpr std::uint32_t kOpenByDescription = 2;

constexpr std::size_t kDescriptionBytes = 64;
constexpr std::size_t kSerialBytes = 16;

constexpr std::uint8_t kStopBits2 = 2;
constexpr std::uint8_t kParityOdd = 1;
constexpr std::uint8_t kParityEven = 2;
constexpr std::uint8_t kParityMark = 3;
constexpr std::uint8_t kParitySpace = 4;
constexpr std::uint16_t kFlowNone = 0x0000;
constexpr std::uint16_t kFlowRtsCts = 0x0100;
constexpr std::uint16_t kFlowDtrDsr = 0x0200;
constexpr std::uint16_t kFlowXonXoff = 0x0400;

// The table the program talks to; the real library, the simulated monitor
// and the tests' fake all fill it. A null entry means "not available".
struct Functions {
    Status(PRAVOLIX_FTAPI* ListDevices)(void* arg1, void* arg2, std::uint32_t flags) = nullptr;
    Status(PRAVOLIX_FTAPI* OpenEx)(void* arg, std::uint32_t flags, Handle* handle) = nullptr;
    Status(PRAVOLIX_FTAPI* Close)(Handle handle) = nullptr;
    Status(PRAVOLIX_FTAPI* Read)(Handle handle, void* buffer, std::uint32_t count,
                                 std::uint32_t* done) = nullptr;
    Status(PRAVOLIX_FTAPI* Write)(Handle handle, void* buffer, std::uint32_t count,
                                  std::uint32_t* done) = nullptr;
    Status(PRAVOLIX_FTAPI* SetBaudRate)(Handle handle, std::uint32_t baud) = nullptr;
    Status(PRAVOLIX_FTAPI* SetDataCharacteristics)(Handle handle, std::uint8_t wordLength,
                                                   std::uint8_t stopBits,
                                                   std::uint8_t parity) = nullptr;
    Status(PRAVOLIX_FTAPI* SetFlowControl)(Handle handle, std::uint16_t flow, std::uint8_t xon,
                                           std::uint8_t xoff) = nullptr;
    Status(PRAVOLIX_FTAPI* SetDtr)(Handle handle) = nullptr;
    Status(PRAVOLIX_FTAPI* SetRts)(Handle handle) = nullptr;
    Status(PRAVOLIX_FTAPI* SetTimeouts)(Handle handle, std::uint32_t readMs,
                                        std::uint32_t writeMs) = nullptr;
    Status(PRAVOLIX_FTAPI* GetStatus)(Handle handle, std::uint32_t* rxBytes, std::uint32_t* txBytes,
                                      std::uint32_t* events) = nullptr;
};

}  // namespace pravolix::d2xx
