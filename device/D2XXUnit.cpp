/*
 * Puts one D2XX device behind a table of function pointers. Each operation first checks that its
 * table entry is there; without it the result is kNotLoaded, or a count of zero from read and
 * write. The operations pass data through the public members: opening stores the handle that later
 * calls hand to the library, and the setters send whatever Line holds at that moment. So a caller
 * opens before using the handle, and fills Line or WriteBuffer before the call that sends it.
 */
#include "D2XXUnit.h"

#include <algorithm>
#include <cstring>

namespace pravolix {

namespace {

// The by-index queries take the index itself where a pointer would go.
void* indexArgument(std::uint32_t index) {
    // Index 2 travels as the pointer value 2, and KernelSerialDriver::listDevices casts it back to
    // a number.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(index));
}

// The library may fill a buffer to the brim with no terminator; never read past it.
template <std::size_t N>
std::string textUpToZero(const std::array<char, N>& buffer) {
    // The search stops at N: 16 bytes with no zero give a 16-character string, while "AB" and a
    // zero give 2.
    const void* zero = std::memchr(buffer.data(), 0, N);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer.data()) : N;
    return std::string(buffer.data(), length);
}

}  // namespace

// ReadBuffer and WriteBuffer get their full size here, and the limits in ReadFTDevice and
// WriteFTDevice rely on it.
D2XXUnit::D2XXUnit(const d2xx::Functions& functions)
    : ReadBuffer(kBufferSize), WriteBuffer(kBufferSize), functions_(functions) {}

d2xx::Status D2XXUnit::GetFTDeviceCount() {
    if (!functions_.ListDevices) return d2xx::kNotLoaded;
    return functions_.ListDevices(&DeviceCount, nullptr, d2xx::kListNumberOnly);
}

d2xx::Status D2XXUnit::GetFTDeviceDescription(std::uint32_t index) {
    if (!functions_.ListDevices) return d2xx::kNotLoaded;
    const d2xx::Status status =
        functions_.ListDevices(indexArgument(index), DescriptionBuffer.data(),
                               d2xx::kListByIndex | d2xx::kOpenByDescription);
    // Set only on success, so a failed query leaves the earlier text. The serial number query
    // writes the same member, so keep a copy before asking for the other.
    if (status == d2xx::kOk) DeviceText = textUpToZero(DescriptionBuffer);
    return status;
}

d2xx::Status D2XXUnit::GetFTDeviceSerialNo(std::uint32_t index) {
    if (!functions_.ListDevices) return d2xx::kNotLoaded;
    const d2xx::Status status = functions_.ListDevices(
        indexArgument(index), SerialBuffer.data(), d2xx::kListByIndex | d2xx::kOpenBySerialNumber);
    if (status == d2xx::kOk) DeviceText = textUpToZero(SerialBuffer);
    return status;
}

d2xx::Status D2XXUnit::Open_USB_Device_By_Serial_Number(std::string_view serial) {
    if (!functions_.OpenEx) return d2xx::kNotLoaded;
    OpenSerialBuffer[0] = 0;
    // One byte stays free for the terminator: a 60-character serial is cut to 49 in the 50-byte
    // buffer.
    const std::size_t length = std::min(serial.size(), OpenSerialBuffer.size() - 1);
    std::memcpy(OpenSerialBuffer.data(), serial.data(), length);
    OpenSerialBuffer[length] = 0;
    return functions_.OpenEx(OpenSerialBuffer.data(), d2xx::kOpenBySerialNumber, &DeviceHandle);
}

d2xx::Status D2XXUnit::CloseFTDevice() {
    if (!functions_.Close) return d2xx::kNotLoaded;
    return functions_.Close(DeviceHandle);
}

std::uint32_t D2XXUnit::ReadFTDevice(std::uint32_t count) {
    if (!functions_.Read) return 0;
    count = std::min<std::uint32_t>(count, kBufferSize);
    std::uint32_t done = 0;
    // The status is dropped here, so 0 means either that nothing arrived or that the read failed.
    if (functions_.Read(DeviceHandle, ReadBuffer.data(), count, &done) != d2xx::kOk) return 0;
    // A count beyond what was asked would make callers read past the buffer.
    return std::min(done, count);
}

std::uint32_t D2XXUnit::WriteFTDevice(std::uint32_t count) {
    if (!functions_.Write) return 0;
    // Keeps the library inside WriteBuffer: a request for 70000 bytes sends at most 65536, so
    // compare the result with the count asked for.
    count = std::min<std::uint32_t>(count, kBufferSize);
    std::uint32_t done = 0;
    if (functions_.Write(DeviceHandle, WriteBuffer.data(), count, &done) != d2xx::kOk) return 0;
    return done;
}

d2xx::Status D2XXUnit::SetFTDeviceBaudRate() {
    if (!functions_.SetBaudRate) return d2xx::kNotLoaded;
    return functions_.SetBaudRate(DeviceHandle, Line.baudRate);
}

d2xx::Status D2XXUnit::SetFTDeviceDataCharacteristics() {
    if (!functions_.SetDataCharacteristics) return d2xx::kNotLoaded;
    return functions_.SetDataCharacteristics(DeviceHandle, Line.wordLength, Line.stopBits,
                                             Line.parity);
}

d2xx::Status D2XXUnit::SetFTDeviceFlowControl() {
    if (!functions_.SetFlowControl) return d2xx::kNotLoaded;
    return functions_.SetFlowControl(DeviceHandle, Line.flowControl, Line.xon, Line.xoff);
}

d2xx::Status D2XXUnit::SetFTDeviceDTR() {
    if (!functions_.SetDtr) return d2xx::kNotLoaded;
    return functions_.SetDtr(DeviceHandle);
}

d2xx::Status D2XXUnit::SetFTDeviceRTS() {
    if (!functions_.SetRts) return d2xx::kNotLoaded;
    return functions_.SetRts(DeviceHandle);
}

d2xx::Status D2XXUnit::SetFTDeviceTimeouts(std::uint32_t readMs, std::uint32_t writeMs) {
    if (!functions_.SetTimeouts) return d2xx::kNotLoaded;
    return functions_.SetTimeouts(DeviceHandle, readMs, writeMs);
}

d2xx::Status D2XXUnit::GetFTDeviceStatus() {
    if (!functions_.GetStatus) return d2xx::kNotLoaded;
    return functions_.GetStatus(DeviceHandle, &RxQueueBytes, &TxQueueBytes, &EventStatus);
}

}  // namespace pravolix
