/*
 * Holds the state that one device's D2XX calls share: the handle, the text and data buffers, the
 * line settings and the last queue counts. Callers read and write these members directly between
 * calls, and the table of functions is kept as a private copy.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "D2xxFunctions.h"

namespace pravolix {

struct LineSettings {
    // The zeros are placeholders: the kernel driver's table refuses a baud rate or word length of
    // 0, so fill both in before the setters run.
    std::uint32_t baudRate = 0;
    std::uint8_t wordLength = 0;
    std::uint8_t stopBits = 0;
    std::uint8_t parity = 0;
    std::uint16_t flowControl = 0;
    std::uint8_t xon = 17;
    std::uint8_t xoff = 19;
};

// One device handle, the fixed buffers the library fills or sends from, and
// one operation per library call. Each returns the library's status code.
class D2XXUnit {
public:
    static constexpr std::size_t kBufferSize = 65536;

    explicit D2XXUnit(const d2xx::Functions& functions);

    d2xx::Status GetFTDeviceCount();
    d2xx::Status GetFTDeviceDescription(std::uint32_t index);
    d2xx::Status GetFTDeviceSerialNo(std::uint32_t index);
    d2xx::Status Open_USB_Device_By_Serial_Number(std::string_view serial);
    d2xx::Status CloseFTDevice();
    std::uint32_t ReadFTDevice(std::uint32_t count);   // bytes read into ReadBuffer
    std::uint32_t WriteFTDevice(std::uint32_t count);  // bytes written from WriteBuffer
    d2xx::Status SetFTDeviceBaudRate();
    d2xx::Status SetFTDeviceDataCharacteristics();
    d2xx::Status SetFTDeviceFlowControl();
    d2xx::Status SetFTDeviceDTR();
    d2xx::Status SetFTDeviceRTS();
    d2xx::Status SetFTDeviceTimeouts(std::uint32_t readMs, std::uint32_t writeMs);
    d2xx::Status GetFTDeviceStatus();

    d2xx::Handle DeviceHandle = nullptr;
    std::uint32_t DeviceCount = 0;
    // This size and that of SerialBuffer equal kDescriptionBytes and kSerialBytes, the limits the
    // kernel driver copies up to; a smaller array would be overrun.
    std::array<char, 64> DescriptionBuffer{};
    std::array<char, 16> SerialBuffer{};
    // Result of the last successful description or serial number query, whichever came later.
    std::string DeviceText;
    std::array<char, 50> OpenSerialBuffer{};
    std::vector<std::uint8_t> ReadBuffer;
    std::vector<std::uint8_t> WriteBuffer;
    LineSettings Line;
    std::uint32_t RxQueueBytes = 0;
    std::uint32_t TxQueueBytes = 0;
    std::uint32_t EventStatus = 0;

private:
    d2xx::Functions functions_;
};

}  // namespace pravolix
