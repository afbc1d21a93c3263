// The line settings of the kernel driver's table: termios and the modem-control ioctls.
#include <sys/ioctl.h>
#include <termios.h>

#include <array>
#include <utility>

#include "KernelSerialPort.h"

namespace pravolix::d2xx {

namespace {

// Pairs each rate with its termios constant, because the constants are codes and not the rates
// themselves. A rate outside the list, such as 14400, is refused by setBaudRate.
constexpr std::array<std::pair<std::uint32_t, speed_t>, 13> kSpeeds{{{300, B300},
                                                                     {600, B600},
                                                                     {1200, B1200},
                                                                     {2400, B2400},
                                                                     {4800, B4800},
                                                                     {9600, B9600},
                                                                     {19200, B19200},
                                                                     {38400, B38400},
                                                                     {57600, B57600},
                                                                     {115200, B115200},
                                                                     {230400, B230400},
                                                                     {460800, B460800},
                                                                     {921600, B921600}}};

// Reads the port's termios, lets `change` edit it (false: a value termios cannot
// take) and applies it at once.
template <typename Change>
Status changeLine(int descriptor, Change change) {
    // Starting from the current settings lets the setters run in any order: a new baud rate keeps
    // the parity and flow control set earlier.
    termios line{};
    if (tcgetattr(descriptor, &line) != 0) return kIoError;
    // A refused value returns before tcsetattr, so the port keeps its former settings.
    if (!change(line)) return kInvalidParameter;
    return tcsetattr(descriptor, TCSANOW, &line) == 0 ? kOk : kIoError;
}

}  // namespace

Status KernelSerialDriver::setBaudRate(Handle handle, std::uint32_t baud) {
    Port* port = portOf(handle);
    if (!port) return kInvalidHandle;
    // Input and output get the same speed; a rate that is not found falls through to false, which
    // changeLine turns into kInvalidParameter.
    return changeLine(port->descriptor, [&](termios& line) {
        for (const auto& [rate, speed] : kSpeeds)
            if (rate == baud)
                return cfsetispeed(&line, speed) == 0 && cfsetospeed(&line, speed) == 0;
        return false;
    });
}

// Stop-bits codes 0 and 1 both give one stop bit: termios has no 1.5.
Status KernelSerialDriver::setDataCharacteristics(Handle handle, std::uint8_t wordLength,
                                                  std::uint8_t stopBits, std::uint8_t parity) {
    Port* port = portOf(handle);
    if (!port) return kInvalidHandle;
    return changeLine(port->descriptor, [&](termios& line) {
        // Checked before any bit changes. Only 7 and 8 data bits are accepted, so LineSettings'
        // initial 0 is refused.
        if (wordLength != 7 && wordLength != 8) return false;
        if (stopBits > kStopBits2 || parity > kParitySpace) return false;
        // Old bits must go first: moving from odd to even parity with PARODD left set would still
        // give odd. Example: 8 bits, stop code 2 and parity 2 end as CS8, CSTOPB and PARENB.
        line.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
        line.c_cflag |= wordLength == 7 ? CS7 : CS8;
        if (stopBits == kStopBits2) line.c_cflag |= CSTOPB;
        if (parity == kParityOdd) line.c_cflag |= PARENB | PARODD;
        if (parity == kParityEven) line.c_cflag |= PARENB;
        // With CMSPAR the parity bit is constant, and PARODD picks its value: set for mark (1),
        // clear for space (0).
        if (parity == kParityMark) line.c_cflag |= PARENB | CMSPAR | PARODD;
        if (parity == kParitySpace) line.c_cflag |= PARENB | CMSPAR;
        return true;
    });
}

Status KernelSerialDriver::setFlowControl(Handle handle, std::uint16_t flow, std::uint8_t xon,
                                          std::uint8_t xoff) {
    Port* port = portOf(handle);
    if (!port) return kInvalidHandle;
    return changeLine(port->descriptor, [&](termios& line) {
        // termios has no DTR/DSR handshake.
        if (flow != kFlowNone && flow != kFlowRtsCts && flow != kFlowXonXoff) return false;
        // Both kinds of flow control are cleared before one is chosen, so switching from RTS/CTS
        // to XON/XOFF does not leave the two active together.
        line.c_cflag &= ~CRTSCTS;
        line.c_iflag &= ~(IXON | IXOFF | IXANY);
        if (flow == kFlowRtsCts) line.c_cflag |= CRTSCTS;
        if (flow == kFlowXonXoff) {
            // The two characters matter only in this mode and are ignored otherwise. While IXON is
            // on, the tty acts on received bytes equal to them and does not pass them to read.
            line.c_iflag |= IXON | IXOFF;
            line.c_cc[VSTART] = static_cast<cc_t>(xon);
            line.c_cc[VSTOP] = static_cast<cc_t>(xoff);
        }
        return true;
    });
}

Status KernelSerialDriver::setModemLine(Handle handle, int line) {
    Port* port = portOf(handle);
    if (!port) return kInvalidHandle;
    // TIOCMBIS raises the lines named in the mask and leaves the others, so raising RTS after DTR
    // keeps DTR up.
    return ioctl(port->descriptor, TIOCMBIS, &line) == 0 ? kOk : kIoError;
}

}  // namespace pravolix::d2xx
