/*
 * Answers the D2XX calls from Linux serial ports. Listing and opening scan sysfs for bridges,
 * opening then takes the matching device node, and reads and writes share one loop that handles
 * waiting and hang-ups. The table's entries are plain functions that take a common lock and pass
 * the call to the live driver. The count query fills the list that the by-index queries read, so
 * it has to come first. Each open port belongs to open_ and its address serves as the handle;
 * closing it ends both.
 */
#include "KernelSerialDriver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include "KernelSerialPort.h"
#include "MonitorPort.h"

namespace pravolix::d2xx {

namespace {

// Set by the constructor and cleared by the destructor; while it is null the table's entries
// return kNotLoaded.
KernelSerialDriver* live = nullptr;
// Monitors watched from several threads share the one driver and its lists.
std::mutex callLock;

// Each method named as a template argument yields a separate plain function with the signature its
// table entry needs. The lock is held until the method returns, including any wait inside a read.
template <auto Method, typename... Args>
Status PRAVOLIX_FTAPI forward(Args... args) {
    std::lock_guard lock(callLock);
    return live ? (live->*Method)(args...) : kNotLoaded;
}

// Written out because setModemLine needs a second argument that the table's SetDtr does not carry;
// setRts is the same.
Status PRAVOLIX_FTAPI setDtr(Handle handle) {
    std::lock_guard lock(callLock);
    return live ? live->setModemLine(handle, TIOCM_DTR) : kNotLoaded;
}

Status PRAVOLIX_FTAPI setRts(Handle handle) {
    std::lock_guard lock(callLock);
    return live ? live->setModemLine(handle, TIOCM_RTS) : kNotLoaded;
}

Status PRAVOLIX_FTAPI writeEntry(Handle handle, void* buffer, std::uint32_t count,
                                 std::uint32_t* done) {
    std::lock_guard lock(callLock);
    return live ? live->write(handle, buffer, count, done) : kNotLoaded;
}

// Copies `text` as a zero-terminated string into a buffer of `size` bytes.
void copyTerminated(const std::string& text, void* buffer, std::size_t size) {
    // Size must be at least 1, or the subtraction wraps. A 20-character serial in a 16-byte buffer
    // becomes 15 characters and a zero.
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    static_cast<char*>(buffer)[length] = 0;
}

// A serial longer than the 16-byte buffer is listed cut short; either form opens it.
bool serialMatches(const SerialBridge& bridge, std::string_view wanted) {
    // An empty request is refused, as it would otherwise match a bridge whose serial is empty.
    if (!bridge.serial || wanted.empty()) return false;
    const std::string& serial = *bridge.serial;
    // A bridge with serial ABCDEFGHIJKLMNOPQRST is found by that text and by ABCDEFGHIJKLMNO, the
    // 15 characters listDevices hands out.
    return serial == wanted || serial.substr(0, kSerialBytes - 1) == wanted;
}

// Raw bytes, no echo, no CR/LF translation, reads that return at once.
bool makeRaw(int descriptor) {
    termios line{};
    if (tcgetattr(descriptor, &line) != 0) return false;
    cfmakeraw(&line);
    // CLOCAL ignores the modem status lines, so a missing carrier does not matter; CREAD turns the
    // receiver on.
    line.c_cflag |= CLOCAL | CREAD;
    // With both at 0 an empty port does not hold up a read; transfer does the waiting instead.
    // They are set after cfmakeraw so that it cannot replace them.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    return tcsetattr(descriptor, TCSANOW, &line) == 0;
}

bool hungUp(int descriptor) {
    // The zero time-out only looks at the present state. Poll reports hang-up and error even
    // though only POLLIN is asked for.
    pollfd watch{descriptor, POLLIN, 0};
    return poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// Waits until the port can be read (POLLIN) or written (POLLOUT), at most `ms`.
bool waitFor(int descriptor, short event, int ms) {
    pollfd watch{descriptor, event, 0};
    // False covers a time-out, a failed poll and a wake-up that brought only an error or hang-up.
    return poll(&watch, 1, ms) > 0 && (watch.revents & event);
}

// Moves bytes with `move` until `count` are done, waiting at most once for the
// time-out: for bytes still on their way (read) or room in the queue (write).
template <typename Move>
Status transfer(int descriptor, short event, std::uint32_t timeoutMs, std::uint32_t count,
                std::uint32_t* done, Move move) {
    *done = 0;
    // Example for a read of 10 bytes with a 100 ms time-out: 4 are there, then none, so it waits
    // once. If 3 more come, the next empty read ends the loop with 7 done and kOk.
    bool waited = false;
    while (*done < count) {
        const ssize_t moved = move();
        if (moved > 0) {
            *done += static_cast<std::uint32_t>(moved);
            continue;
        }
        // A signal interrupted the call before anything moved, so it is repeated without using up
        // the single wait.
        if (moved < 0 && errno == EINTR) continue;
        // With nothing to move a raw tty gives 0 or EAGAIN; a hung-up one gives 0 too.
        const bool notYet = moved == 0 || errno == EAGAIN;
        // A vanished device can look just like an empty one, so the hang-up check tells them
        // apart. Bytes moved before the failure stay counted in *done.
        if (!notYet || hungUp(descriptor)) return kIoError;
        if (waited || timeoutMs == 0) break;
        waited = true;
        if (!waitFor(descriptor, event, static_cast<int>(timeoutMs))) break;
    }
    // A short transfer is also kOk; callers learn of it only from *done.
    return kOk;
}

}  // namespace

KernelSerialDriver::KernelSerialDriver(std::string devRoot, std::string sysRoot)
    : devRoot_(std::move(devRoot)), sysRoot_(std::move(sysRoot)) {
    // A driver constructed later takes over the table's entries from an earlier one.
    live = this;
}

KernelSerialDriver::~KernelSerialDriver() {
    // Closes ports the caller left open, which also gives up their locks.
    for (const auto& port : open_) ::close(port->descriptor);
    if (live == this) live = nullptr;
}

Functions KernelSerialDriver::functions() const {
    using K = KernelSerialDriver;
    // The table holds no pointer to this object: entries look up the live driver at each call, so
    // a copy kept after the driver is destroyed still gets an answer, kNotLoaded.
    Functions table;
    table.ListDevices = &forward<&K::listDevices, void*, void*, std::uint32_t>;
    table.OpenEx = &forward<&K::openEx, void*, std::uint32_t, Handle*>;
    table.Close = &forward<&K::close, Handle>;
    table.Read = &forward<&K::read, Handle, void*, std::uint32_t, std::uint32_t*>;
    table.Write = &writeEntry;
    table.SetBaudRate = &forward<&K::setBaudRate, Handle, std::uint32_t>;
    table.SetDataCharacteristics =
        &forward<&K::setDataCharacteristics, Handle, std::uint8_t, std::uint8_t, std::uint8_t>;
    table.SetFlowControl =
        &forward<&K::setFlowControl, Handle, std::uint16_t, std::uint8_t, std::uint8_t>;
    table.SetDtr = &setDtr;
    table.SetRts = &setRts;
    table.SetTimeouts = &forward<&K::setTimeouts, Handle, std::uint32_t, std::uint32_t>;
    table.GetStatus =
        &forward<&K::getStatus, Handle, std::uint32_t*, std::uint32_t*, std::uint32_t*>;
    return table;
}

bool KernelSerialDriver::holdsMonitor() const {
    // Uses its own scan and leaves listed_ alone, so indexes already given out keep their meaning.
    const auto bridges = scanSerialBridges(sysRoot_);
    return std::any_of(bridges.begin(), bridges.end(), [](const SerialBridge& bridge) {
        return pravolix::isMonitorDescription(bridge.description);
    });
}

Status KernelSerialDriver::listDevices(void* arg1, void* arg2, std::uint32_t flags) {
    if (flags == kListNumberOnly) {
        if (!arg1) return kInvalidParameter;
        // By-index queries are answered from this snapshot, so an index means the same bridge
        // until the next count. Before the first count the list is empty and each index gives
        // kDeviceNotFound.
        listed_ = scanSerialBridges(sysRoot_);
        *static_cast<std::uint32_t*>(arg1) = static_cast<std::uint32_t>(listed_.size());
        return kOk;
    }
    // In by-index queries the pointer argument is itself the number.
    const auto index = reinterpret_cast<std::uintptr_t>(arg1);
    if (!arg2) return kInvalidParameter;
    if (index >= listed_.size()) return kDeviceNotFound;
    const SerialBridge& bridge = listed_[index];
    if (flags == (kListByIndex | kOpenByDescription)) {
        copyTerminated(bridge.description, arg2, kDescriptionBytes);
        return kOk;
    }
    if (flags == (kListByIndex | kOpenBySerialNumber)) {
        // Without a serial number the bridge cannot be opened, so it is not offered.
        if (!bridge.serial) return kDeviceNotFound;
        copyTerminated(*bridge.serial, arg2, kSerialBytes);
        return kOk;
    }
    return kInvalidParameter;
}

Status KernelSerialDriver::openEx(void* arg, std::uint32_t flags, Handle* handle) {
    // Opening works by serial number alone; a request by description is refused.
    if (flags != kOpenBySerialNumber || !arg || !handle) return kInvalidParameter;
    const std::string_view wanted(static_cast<const char*>(arg));
    // Looked up afresh: the bridge may have moved to another ttyUSB since the listing.
    const auto bridges = scanSerialBridges(sysRoot_);
    const auto bridge = std::find_if(bridges.begin(), bridges.end(), [&](const auto& candidate) {
        return serialMatches(candidate, wanted);
    });
    if (bridge == bridges.end()) return kDeviceNotFound;
    const std::string node = devRoot_ + "/" + bridge->ttyName;
    // O_NONBLOCK keeps the open from waiting for a carrier and lets transfer see EAGAIN instead of
    // blocking. O_NOCTTY keeps the port from becoming the controlling terminal.
    const int descriptor = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return errno == EACCES || errno == EPERM ? kAccessDenied : kDeviceNotOpened;
    // One program at a time, as the vendor driver has it.
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0 || !makeRaw(descriptor)) {
        ::close(descriptor);
        return kDeviceNotOpened;
    }
    // Allocated on its own so that its address, the handle, stays the same when open_ grows or
    // loses other ports.
    auto port = std::make_unique<Port>();
    port->descriptor = descriptor;
    *handle = port.get();
    open_.push_back(std::move(port));
    return kOk;
}

Status KernelSerialDriver::close(Handle handle) {
    const auto found = std::find_if(open_.begin(), open_.end(),
                                    [&](const auto& port) { return port.get() == handle; });
    // Handles are compared and not followed, so a null one or one already closed ends here.
    if (found == open_.end()) return kInvalidHandle;
    ::close((*found)->descriptor);
    open_.erase(found);
    return kOk;
}

// The result is good only until close erases the port.
KernelSerialDriver::Port* KernelSerialDriver::portOf(Handle handle) const {
    for (const auto& port : open_)
        if (port.get() == handle) return port.get();
    return nullptr;
}

Status KernelSerialDriver::read(Handle handle, void* buffer, std::uint32_t count,
                                std::uint32_t* done) {
    Port* port = portOf(handle);
    if (!port) return kInvalidHandle;
    if (!buffer || !done) return kInvalidParameter;
    // The lambda reads *done afresh on each pass: after 4 of 10 bytes the next read asks for 6 at
    // buffer + 4.
    return transfer(port->descriptor, POLLIN, port->readTimeoutMs, count, done, [&] {
        return ::read(port->descriptor, static_cast<char*>(buffer) + *done, count - *done);
    });
}

Status KernelSerialDriver::write(Handle handle, const void* buffer, std::uint32_t count,
                                 std::uint32_t* done) {
    Port* port = portOf(handle);
    if (!port) return kInvalidHandle;
    if (!buffer || !done) return kInvalidParameter;
    return transfer(port->descriptor, POLLOUT, port->writeTimeoutMs, count, done, [&] {
        return ::write(port->descriptor, static_cast<const char*>(buffer) + *done, count - *done);
    });
}

Status KernelSerialDriver::setTimeouts(Handle handle, std::uint32_t readMs, std::uint32_t writeMs) {
    Port* port = portOf(handle);
    if (!port) return kInvalidHandle;
    // Read by transfer's next call; 0 means take what is there without waiting.
    port->readTimeoutMs = readMs;
    port->writeTimeoutMs = writeMs;
    return kOk;
}

Status KernelSerialDriver::getStatus(Handle handle, std::uint32_t* rxBytes, std::uint32_t* txBytes,
                                     std::uint32_t* events) {
    Port* port = portOf(handle);
    if (!port) return kInvalidHandle;
    if (!rxBytes || !txBytes || !events) return kInvalidParameter;
    *rxBytes = *txBytes = *events = 0;
    if (hungUp(port->descriptor)) return kIoError;
    int waiting = 0;
    if (ioctl(port->descriptor, FIONREAD, &waiting) != 0) return kIoError;
    *rxBytes = static_cast<std::uint32_t>(waiting);
    int queued = 0;
    // A failure here is tolerated and leaves the transmit count at 0, whereas the receive count is
    // required.
    if (ioctl(port->descriptor, TIOCOUTQ, &queued) == 0)
        *txBytes = static_cast<std::uint32_t>(queued);
    return kOk;
}

}  // namespace pravolix::d2xx
