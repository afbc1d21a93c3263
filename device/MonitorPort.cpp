#include "MonitorPort.h"

#include <stdexcept>
#include <thread>

namespace pravolix {

namespace {

constexpr std::uint32_t kBaudRate = 9600;
constexpr std::uint8_t kWordLength8 = 8;
// The monitor's line wants the raw code 1 here, which is neither the one- nor the
// two-stop-bits constant of the library.
constexpr std::uint8_t kStopBitsCode = 1;
constexpr std::uint8_t kParityNone = 0;
constexpr std::uint16_t kFlowNone = 0;
constexpr std::uint32_t kReadTimeoutMs = 1;
constexpr std::uint32_t kWriteTimeoutMs = 100;
constexpr std::chrono::milliseconds kPauseBetweenCommandBytes{2};

bool holdsControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) return true;
    }
    return false;
}

}  // namespace

bool isMonitorDescription(std::string_view description) {
    return description.find("PRAVOLIX") != std::string_view::npos;
}

std::string accessDeniedText(std::string_view serial) {
    return "Permission denied for the Pravolix monitor " + std::string(serial) +
           ". Install the pravolix package, whose udev rule " + kUdevRulePath +
           " lets the logged-in user open it, then plug the monitor in again";
}

MonitorPort::MonitorPort(D2XXUnit& unit, Sleep sleep) : unit_(unit), sleep_(std::move(sleep)) {
    if (!sleep_)
        sleep_ = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
}

std::vector<MonitorEntry> MonitorPort::ListMonitors() {
    std::vector<MonitorEntry> monitors;
    // A failed count query would leave a stale count from an earlier refresh.
    if (unit_.GetFTDeviceCount() != d2xx::kOk) return monitors;
    const std::uint32_t count = unit_.DeviceCount;
    for (std::uint32_t index = 0; index < count; ++index) {
        // DeviceText keeps the previous device's text when a query fails, so a
        // failure must skip the device rather than list stale text.
        if (unit_.GetFTDeviceDescription(index) != d2xx::kOk) continue;
        if (!isMonitorDescription(unit_.DeviceText)) continue;
        std::string description = unit_.DeviceText;
        if (unit_.GetFTDeviceSerialNo(index) != d2xx::kOk) continue;
        // A serial with a line break or another control character would break
        // the log header and the mail; cut short it would not open the device.
        if (holdsControlCharacter(unit_.DeviceText)) continue;
        monitors.push_back({std::move(description), unit_.DeviceText});
    }
    return monitors;
}

bool MonitorPort::OpenMonitor(std::string_view serial) {
    portOpen_ = false;
    const d2xx::Status opened = unit_.Open_USB_Device_By_Serial_Number(serial);
    // Left silent, a refused permission would look like no monitor at all.
    if (opened == d2xx::kAccessDenied) throw std::runtime_error(accessDeniedText(serial));
    if (opened != d2xx::kOk) return false;
    unit_.Line.baudRate = kBaudRate;
    unit_.Line.wordLength = kWordLength8;
    unit_.Line.stopBits = kStopBitsCode;
    unit_.Line.parity = kParityNone;
    unit_.Line.flowControl = kFlowNone;
    // A setting that fails leaves the line as the library has it; the monitor still
    // counts as open.
    unit_.SetFTDeviceBaudRate();
    unit_.SetFTDeviceDataCharacteristics();
    unit_.SetFTDeviceFlowControl();
    unit_.SetFTDeviceDTR();
    unit_.SetFTDeviceRTS();
    unit_.SetFTDeviceTimeouts(kReadTimeoutMs, kWriteTimeoutMs);
    portOpen_ = true;
    return true;
}

void MonitorPort::CloseMonitor() {
    if (!portOpen_) return;
    unit_.CloseFTDevice();
    portOpen_ = false;
}

bool MonitorPort::WriteUSB(std::string_view text) {
    bool allWritten = true;
    for (const char character : text) {
        unit_.WriteBuffer[0] = static_cast<std::uint8_t>(character);
        if (unit_.WriteFTDevice(1) != 1) allWritten = false;
    }
    return allWritten;
}

void MonitorPort::SendCommand(std::string_view command) {
    for (const char character : command) {
        WriteUSB(std::string_view(&character, 1));
        sleep_(kPauseBetweenCommandBytes);
    }
    WriteUSB("\r");
}

}  // namespace pravolix
