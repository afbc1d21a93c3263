/*
 * Plays the vendor library for the tests: functions with the library's signatures answer from the
 * fields of the one live FakeD2xx, which they reach through a static pointer because the
 * signatures have no room for an object. A call is logged as text and, when everyCallStatus is not
 * OK, returns that status before it touches the devices, the receive queue or the wire. Otherwise
 * it reads or changes the scripted state, which the test then inspects.
 */
#include "FakeD2xx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace pravolix::test {

FakeD2xx* FakeD2xx::current = nullptr;

namespace {

using d2xx::Handle;
using d2xx::Status;

// There is no null check, so a fake must be alive whenever an entry of the table is called.
FakeD2xx& fake() { return *FakeD2xx::current; }

// Capitals and no leading zeros: 13 becomes 0xD. The longest result, ten characters and the
// closing zero, fits into the 16.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Logs the call and, when the fake is told to fail everything, says so.
bool failing(std::string call, Handle handle = nullptr, bool takesHandle = false) {
    fake().log(std::move(call));
    // Calls without a handle are left out, so their default null never gets into handlesPassed.
    if (takesHandle) fake().handlesPassed.push_back(handle);
    return fake().everyCallStatus != d2xx::kOk;
}

// Fills like the driver: zero-terminated when it fits, brim-full otherwise.
void fill(void* buffer, std::size_t size, const std::string& text) {
    std::memcpy(buffer, text.data(), std::min(size, text.size()));
    // With 16 bytes, a text of 15 characters gets its zero at index 15, and one of 16 gets none.
    if (text.size() < size) static_cast<char*>(buffer)[text.size()] = 0;
}

// What arg1 means depends on the flags: for the count it points to where the number goes,
// otherwise the pointer's value is itself the index.
Status listDevices(void* arg1, void* arg2, std::uint32_t flags) {
    if (flags == d2xx::kListNumberOnly) {
        if (failing("ListDevices(count," + std::string(arg2 ? "buffer," : "null,") + hex(flags) +
                    ")"))
            return fake().everyCallStatus;
        *static_cast<std::uint32_t*>(arg1) = static_cast<std::uint32_t>(fake().devices.size());
        return d2xx::kOk;
    }
    const auto index = reinterpret_cast<std::uintptr_t>(arg1);
    if (failing("ListDevices(" + std::to_string(index) + ",buffer," + hex(flags) + ")"))
        return fake().everyCallStatus;
    // Throws rather than returning a status, so a caller that runs past the count cannot pass it
    // off as one more failed device.
    if (index >= fake().devices.size()) throw std::logic_error("index past the devices");
    const FakeDevice& device = fake().devices[index];
    // Flags other than the description pair are answered as a serial query, so a wrong flag shows
    // in the log and not in the status.
    const bool description = flags == (d2xx::kListByIndex | d2xx::kOpenByDescription);
    const Status status = description ? device.descriptionStatus : device.serialStatus;
    // A failed query scribbles, so a caller that ignores the status shows it.
    fill(arg2, description ? 64 : 16,
         status == d2xx::kOk ? (description ? device.description : device.serial)
                             : std::string("STALE PRAVOLIX"));
    return status;
}

Status openEx(void* arg, std::uint32_t flags, Handle* handle) {
    // Stored before the status is looked at, so a test can see which serial was asked for even
    // when the open fails.
    fake().openedSerial = static_cast<const char*>(arg);
    if (failing("OpenEx(" + fake().openedSerial + "," + std::to_string(flags) + ")"))
        return fake().everyCallStatus;
    // A failed open leaves *handle untouched, so a handle the caller kept from an earlier open is
    // not cleared here.
    if (fake().openStatus != d2xx::kOk) return fake().openStatus;
    *handle = fake().handle();
    return d2xx::kOk;
}

Status close(Handle handle) { return failing("Close", handle, true) ? fake().everyCallStatus : 0; }

Status read(Handle handle, void* buffer, std::uint32_t count, std::uint32_t* done) {
    if (failing("Read(" + std::to_string(count) + ")", handle, true)) return fake().everyCallStatus;
    // The smallest of the three limits wins: 10 asked with readAtMost at 5 takes 5. The buffer
    // must still hold count bytes, as the remainder is overwritten too.
    const std::size_t taken =
        std::min<std::size_t>({count, fake().waiting.size(), fake().readAtMost});
    std::memcpy(buffer, fake().waiting.data(), taken);
    // Bytes past the reported count must never be taken in.
    std::memset(static_cast<char*>(buffer) + taken, 'X', count - taken);
    fake().waiting.erase(0, taken);
    *done = static_cast<std::uint32_t>(taken);
    return d2xx::kOk;
}

Status write(Handle handle, void* buffer, std::uint32_t count, std::uint32_t* done) {
    std::string bytes(static_cast<const char*>(buffer), count);
    std::string shown;
    // As unsigned char, a byte above 0x7F does not turn negative and print as eight digits.
    // Dropping the "0x" makes 'R' followed by CR show as "52 D".
    for (const unsigned char byte : bytes)
        shown += (shown.empty() ? "" : " ") + hex(byte).substr(2);
    if (failing("Write(" + shown + ")", handle, true)) return fake().everyCallStatus;
    fake().wire += bytes;
    *done = count;
    // Each successful write uses up one scripted count; once the queue is empty, the true count is
    // reported. The bytes are on the wire in either case.
    if (!fake().writeReports.empty()) {
        *done = fake().writeReports.front();
        fake().writeReports.pop_front();
    }
    return d2xx::kOk;
}

// The setting calls keep no state, so the log is the only place where their values can be checked.
Status setBaudRate(Handle handle, std::uint32_t baud) {
    return failing("SetBaudRate(" + std::to_string(baud) + ")", handle, true)
               ? fake().everyCallStatus
               : 0;
}

Status setDataCharacteristics(Handle handle, std::uint8_t word, std::uint8_t stop,
                              std::uint8_t parity) {
    return failing("SetDataCharacteristics(" + std::to_string(word) + "," + std::to_string(stop) +
                       "," + std::to_string(parity) + ")",
                   handle, true)
               ? fake().everyCallStatus
               : 0;
}

Status setFlowControl(Handle handle, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) {
    return failing("SetFlowControl(" + std::to_string(flow) + "," + std::to_string(xon) + "," +
                       std::to_string(xoff) + ")",
                   handle, true)
               ? fake().everyCallStatus
               : 0;
}

Status setDtr(Handle handle) {
    return failing("SetDtr", handle, true) ? fake().everyCallStatus : 0;
}

Status setRts(Handle handle) {
    return failing("SetRts", handle, true) ? fake().everyCallStatus : 0;
}

Status setTimeouts(Handle handle, std::uint32_t readMs, std::uint32_t writeMs) {
    return failing("SetTimeouts(" + std::to_string(readMs) + "," + std::to_string(writeMs) + ")",
                   handle, true)
               ? fake().everyCallStatus
               : 0;
}

Status getStatus(Handle handle, std::uint32_t* rx, std::uint32_t* tx, std::uint32_t* events) {
    if (failing("GetStatus", handle, true)) return fake().everyCallStatus;
    // Returns before the three outputs are set, so the caller keeps whatever counts it had.
    if (fake().statusStatus != d2xx::kOk) return fake().statusStatus;
    *rx = static_cast<std::uint32_t>(fake().waiting.size());
    *tx = 0;
    *events = 0;
    return d2xx::kOk;
}

}  // namespace

FakeD2xx::FakeD2xx() {
    // With two fakes alive, table entries handed out by the first would answer from the second.
    // Throwing before the assignment leaves the first one registered.
    if (current) throw std::logic_error("one fake library at a time");
    current = this;
}

FakeD2xx::~FakeD2xx() { current = nullptr; }

// The table holds nothing of this object, as its entries look up the live fake on each call.
// Scripts changed after the table was handed out therefore still take effect.
d2xx::Functions FakeD2xx::functions() const {
    d2xx::Functions table;
    table.ListDevices = listDevices;
    table.OpenEx = openEx;
    table.Close = close;
    table.Read = read;
    table.Write = write;
    table.SetBaudRate = setBaudRate;
    table.SetDataCharacteristics = setDataCharacteristics;
    table.SetFlowControl = setFlowControl;
    table.SetDtr = setDtr;
    table.SetRts = setRts;
    table.SetTimeouts = setTimeouts;
    table.GetStatus = getStatus;
    return table;
}

}  // namespace pravolix::test
