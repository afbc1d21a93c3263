#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "D2xxFunctions.h"

namespace pravolix::test {

// One scripted FTDI device as the fake library lists it.
struct FakeDevice {
    std::string description;
    std::string serial;
    d2xx::Status descriptionStatus = d2xx::kOk;
    d2xx::Status serialStatus = d2xx::kOk;
};

// A D2XX library in memory. Its table's entries are static thunks that forward
// to the one live fake and log every call as text, e.g. "SetTimeouts(1,100)".
class FakeD2xx {
public:
    static constexpr std::uintptr_t kHandleValue = 0x5eed;

    FakeD2xx();
    ~FakeD2xx();
    FakeD2xx(const FakeD2xx&) = delete;
    FakeD2xx& operator=(const FakeD2xx&) = delete;

    d2xx::Functions functions() const;

    // Scripted behaviour.
    std::vector<FakeDevice> devices;
    d2xx::Status everyCallStatus = d2xx::kOk;  // when not OK, every call fails untouched
    d2xx::Status openStatus = d2xx::kOk;
    d2xx::Status statusStatus = d2xx::kOk;   // of FT_GetStatus alone
    std::string waiting;                     // bytes in the driver's receive queue
    std::uint32_t readAtMost = UINT32_MAX;   // a read reports no more than this
    std::deque<std::uint32_t> writeReports;  // counts reported by the next writes

    // What was seen.
    std::vector<std::string> calls;
    std::vector<d2xx::Handle> handlesPassed;  // by the calls that take a handle
    std::string openedSerial;
    std::string wire;  // every byte written, in order

    d2xx::Handle handle() const { return reinterpret_cast<d2xx::Handle>(kHandleValue); }
    void log(std::string call) { calls.push_back(std::move(call)); }

    static FakeD2xx* current;
};

}  // namespace pravolix::test
