// The twelve D2XX entry points, with C linkage, served by simulated monitors.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "D2xxFunctions.h"
#include "SimMonitor.h"

using pravolix::d2xx::Handle;
using pravolix::d2xx::Status;
using pravolix::sim::SimMonitor;

// C linkage leaves the names unmangled so that a lookup by name finds them, and default visibility
// keeps them exported even when the library is built with hidden symbols.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

SIM_EXPORT Status PRAVOLIX_FTAPI FT_ListDevices(void* arg1, void* arg2, std::uint32_t flags);
SIM_EXPORT Status PRAVOLIX_FTAPI FT_OpenEx(void* arg, std::uint32_t flags, Handle* handle);
SIM_EXPORT Status PRAVOLIX_FTAPI FT_Close(Handle handle);
SIM_EXPORT Status PRAVOLIX_FTAPI FT_Read(Handle handle, void* buffer, std::uint32_t count,
                                         std::uint32_t* done);
SIM_EXPORT Status PRAVOLIX_FTAPI FT_Write(Handle handle, void* buffer, std::uint32_t count,
                                          std::uint32_t* done);
SIM_EXPORT Status PRAVOLIX_FTAPI FT_SetBaudRate(Handle handle, std::uint32_t baud);
SIM_EXPORT Status PRAVOLIX_FTAPI FT_SetDataCharacteristics(Handle handle, std::uint8_t wordLength,
                                                           std::uint8_t stopBits,
                                                           std::uint8_t parity);
SIM_EXPORT Status PRAVOLIX_FTAPI FT_SetFlowControl(Handle handle, std::uint16_t flow,
                                                   std::uint8_t xon, std::uint8_t xoff);
SIM_EXPORT Status PRAVOLIX_FTAPI FT_SetDtr(Handle handle);
SIM_EXPORT Status PRAVOLIX_FTAPI FT_SetRts(Handle handle);
SIM_EXPORT Status PRAVOLIX_FTAPI FT_SetTimeouts(Handle handle, std::uint32_t readMs,
                                                std::uint32_t writeMs);
SIM_EXPORT Status PRAVOLIX_FTAPI FT_GetStatus(Handle handle, std::uint32_t* rxBytes,
                                              std::uint32_t* txBytes, std::uint32_t* events);

// The program resolves these by name into its table; a drifted signature would
// only show up as a crash there, so check it here.
#define SIM_SAME_TYPE(entry, function) \
    static_assert(std::is_same_v<decltype(pravolix::d2xx::Functions::entry), decltype(&function)>)
SIM_SAME_TYPE(ListDevices, FT_ListDevices);
SIM_SAME_TYPE(OpenEx, FT_OpenEx);
SIM_SAME_TYPE(Close, FT_Close);
SIM_SAME_TYPE(Read, FT_Read);
SIM_SAME_TYPE(Write, FT_Write);
SIM_SAME_TYPE(SetBaudRate, FT_SetBaudRate);
SIM_SAME_TYPE(SetDataCharacteristics, FT_SetDataCharacteristics);
SIM_SAME_TYPE(SetFlowControl, FT_SetFlowControl);
SIM_SAME_TYPE(SetDtr, FT_SetDtr);
SIM_SAME_TYPE(SetRts, FT_SetRts);
SIM_SAME_TYPE(SetTimeouts, FT_SetTimeouts);
SIM_SAME_TYPE(GetStatus, FT_GetStatus);

namespace {

// These are the numbers of the D2XX FT_STATUS codes, hence the jump from 3 to 6; they cannot be
// renumbered freely.
constexpr Status kOk = 0;
constexpr Status kInvalidHandle = 1;
constexpr Status kDeviceNotFound = 2;
constexpr Status kDeviceNotOpened = 3;
constexpr Status kInvalidParameter = 6;

// The caller's buffers must hold this many bytes, terminator included, because copyText() is not
// told their real size. A description is cut to 63 characters, a serial to 15.
constexpr std::size_t kDescriptionBytes = 64;
constexpr std::size_t kSerialBytes = 16;

// Monitors on several threads call in at once, as with the real driver.
std::mutex& callLock() {
    // A function-local static is built on first use, so a call made during another object's static
    // initialisation still finds a working lock. The entry points take it before they touch a
    // monitor, as SimMonitor's own methods do no locking.
    static std::mutex lock;
    return lock;
}

// Read once, on the first call; a device may still be pulled out and come back.
std::vector<std::unique_ptr<SimMonitor>>& monitors() {
    // The vector is filled once and not changed afterwards. An FT handle is the address of one of
    // these objects, so a pulled-out monitor stays in the list and its old handle still points at
    // a living object.
    static std::vector<std::unique_ptr<SimMonitor>> attached = [] {
        // One start time serves all devices, so their appearSeconds count from the same moment.
        const auto start = SimMonitor::Clock::now();
        std::vector<std::unique_ptr<SimMonitor>> made;
        for (auto& config : pravolix::sim::loadConfig())
            made.push_back(std::make_unique<SimMonitor>(std::move(config), start));
        return made;
    }();
    return attached;
}

// A stuck driver call: this thread comes back after `seconds` (never for 0),
// the others go on.
void hang(int seconds) {
    if (seconds > 0) {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        return;
    }
    // The loop is needed because a single sleep, however long, would end at some point.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// The devices plugged in right now, in index order.
std::vector<SimMonitor*> attachedMonitors() {
    // The list is built anew for each call, so an index holds only for the moment. With devices A,
    // B and C and B pulled out, C moves from index 2 to 1. attached() also completes a device's
    // return, so it has to be called under the lock.
    std::vector<SimMonitor*> attached;
    for (auto& monitor : monitors())
        if (monitor->attached()) attached.push_back(monitor.get());
    return attached;
}

// Compares the handle with the known addresses and does not dereference it, so a null or foreign
// handle just gives nullptr. The isOpen test is what makes a handle dead after FT_Close() or an
// unplugging.
SimMonitor* openMonitor(Handle handle) {
    for (auto& monitor : monitors())
        if (monitor.get() == handle && monitor->isOpen) return monitor.get();
    return nullptr;
}

// Zero-terminated when it fits, like the real driver fills its fixed buffers.
void copyText(const std::string& text, void* into, std::size_t size) {
    // One byte is kept for the terminator: a 20-character text with size 16 gives 15 characters
    // and a zero at index 15. A size of 0 would wrap around here, so callers must pass at least 1.
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(into, text.data(), length);
    static_cast<char*>(into)[length] = 0;
}

}  // namespace

Status FT_ListDevices(void* arg1, void* arg2, std::uint32_t flags) {
    std::unique_lock lock(callLock());
    namespace d2xx = pravolix::d2xx;
    // In this mode arg1 points to the 32-bit count to fill in; arg2 is ignored.
    if (flags == d2xx::kListNumberOnly) {
        if (!arg1) return kInvalidParameter;
        *static_cast<std::uint32_t*>(arg1) = static_cast<std::uint32_t>(attachedMonitors().size());
        return kOk;
    }
    if (!arg2) return kInvalidParameter;
    // In the by-index modes arg1 is the index itself carried in a pointer, not an address, so it
    // must not be dereferenced. Null is index 0 and valid here.
    const auto index = reinterpret_cast<std::uintptr_t>(arg1);
    const auto attached = attachedMonitors();
    // The range check comes before the flags are looked at, so a bad index with unsupported flags
    // reports kDeviceNotFound.
    if (index >= attached.size()) return kDeviceNotFound;
    const auto& config = attached[index]->config();
    if (flags == (d2xx::kListByIndex | d2xx::kOpenByDescription))
        copyText(config.description, arg2, kDescriptionBytes);
    else if (flags == (d2xx::kListByIndex | d2xx::kOpenBySerialNumber))
        copyText(config.serial, arg2, kSerialBytes);
    else
        return kInvalidParameter;
    return kOk;
}

Status FT_OpenEx(void* arg, std::uint32_t flags, Handle* handle) {
    std::unique_lock lock(callLock());
    // Opening by description is refused, although FT_ListDevices() can list descriptions.
    if (flags != pravolix::d2xx::kOpenBySerialNumber) return kInvalidParameter;
    if (!arg || !handle) return kInvalidParameter;
    const char* serial = static_cast<const char*>(arg);
    for (SimMonitor* monitor : attachedMonitors()) {
        // The first attached device with this serial decides the result; a second one with the
        // same serial is not tried.
        if (monitor->config().serial != serial) continue;
        // isOpen has to be tested before claim(), which overwrites the stored lock descriptor:
        // claiming an open monitor again would lose the one it holds.
        if (!monitor->config().openable || monitor->isOpen) return kDeviceNotOpened;
        if (!monitor->claim(pravolix::sim::lockFolder())) return kDeviceNotOpened;
        // Set only once the claim has succeeded, so a refused open leaves the monitor closed.
        monitor->isOpen = true;
        *handle = monitor;
        return kOk;
    }
    return kDeviceNotFound;
}

Status FT_Close(Handle handle) {
    std::unique_lock lock(callLock());
    SimMonitor* monitor = openMonitor(handle);
    if (!monitor) return kInvalidHandle;
    monitor->isOpen = false;
    // Gives up the lock file, so that another process can open the device.
    monitor->release();
    return kOk;
}

// Does not wait for data: it hands over what is due now, so kOk with 0 bytes done is a normal
// result.
Status FT_Read(Handle handle, void* buffer, std::uint32_t count, std::uint32_t* done) {
    std::unique_lock lock(callLock());
    SimMonitor* monitor = openMonitor(handle);
    if (!monitor) return kInvalidHandle;
    *done = static_cast<std::uint32_t>(monitor->read(static_cast<std::uint8_t*>(buffer), count));
    return kOk;
}

Status FT_Write(Handle handle, void* buffer, std::uint32_t count, std::uint32_t* done) {
    std::unique_lock lock(callLock());
    SimMonitor* monitor = openMonitor(handle);
    if (!monitor) return kInvalidHandle;
    // Complete commands run inside this call, so their replies are queued before the write
    // returns. A command may also pull the plug; this write still reports kOk, and the next call
    // on the handle gets kInvalidHandle.
    monitor->receive(static_cast<const std::uint8_t*>(buffer), count);
    *done = count;
    // The bytes have been taken by now. The lock is dropped during the sleep so that calls for
    // other monitors go on, and taken again because hangOver() changes shared state. With
    // hangSeconds 0, hang() does not return and hangOver() is not reached.
    if (monitor->hangs()) {
        lock.unlock();
        hang(monitor->config().hangSeconds);
        lock.lock();
        monitor->hangOver();
    }
    return kOk;
}

// The line settings are accepted as given: the simulated monitor has no line to get wrong.
Status FT_SetBaudRate(Handle handle, std::uint32_t) {
    std::unique_lock lock(callLock());
    // The handle is still checked, so a bridge that was pulled out shows up here too.
    return openMonitor(handle) ? kOk : kInvalidHandle;
}

Status FT_SetDataCharacteristics(Handle handle, std::uint8_t, std::uint8_t, std::uint8_t) {
    std::unique_lock lock(callLock());
    return openMonitor(handle) ? kOk : kInvalidHandle;
}

Status FT_SetFlowControl(Handle handle, std::uint16_t, std::uint8_t, std::uint8_t) {
    std::unique_lock lock(callLock());
    return openMonitor(handle) ? kOk : kInvalidHandle;
}

Status FT_SetDtr(Handle handle) {
    std::unique_lock lock(callLock());
    return openMonitor(handle) ? kOk : kInvalidHandle;
}

Status FT_SetRts(Handle handle) {
    std::unique_lock lock(callLock());
    return openMonitor(handle) ? kOk : kInvalidHandle;
}

Status FT_SetTimeouts(Handle handle, std::uint32_t, std::uint32_t) {
    std::unique_lock lock(callLock());
    // The values are dropped, since FT_Read() returns at once whatever is asked for here.
    return openMonitor(handle) ? kOk : kInvalidHandle;
}

Status FT_GetStatus(Handle handle, std::uint32_t* rxBytes, std::uint32_t* txBytes,
                    std::uint32_t* events) {
    std::unique_lock lock(callLock());
    // Looked up before the outputs are written, so on kInvalidHandle they keep their old contents.
    // On success the receive count covers only replies whose delay has passed, which lets a caller
    // poll until one is readable.
    SimMonitor* monitor = openMonitor(handle);
    if (!monitor) return kInvalidHandle;
    *rxBytes = static_cast<std::uint32_t>(monitor->bytesDue());
    *txBytes = 0;
    *events = 0;
    return kOk;
}
