// Cost of the reception path (bytes in the driver -> reading out) and of line
// cutting alone. Run on a quiet machine; figures vary with it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "MonitorReceiver.h"

namespace {

// Every heap allocation in the process passes here, so the reception path's
// share can be read off around it.
std::size_t allocations = 0;

}  // namespace

// A request for zero bytes becomes one byte, since malloc(0) may return null and null is taken
// here to mean that memory ran out.
void* operator new(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array allocation is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
// Memory from the operators above comes from malloc, so each form of delete has to hand it to
// free.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using Clock = std::chrono::steady_clock;
using pravolix::d2xx::Handle;
using pravolix::d2xx::Status;

// A monitor that always has one reading line waiting, as after each request.
constexpr std::string_view kReplyLine = "mmHg:123\r";

// The functions below ignore the handle and nothing here dereferences it; it only has to be
// non-null.
Status openEx(void*, std::uint32_t, Handle* handle) {
    *handle = reinterpret_cast<Handle>(1);
    return 0;
}
Status anySetting(Handle) { return 0; }
Status getStatus(Handle, std::uint32_t* rx, std::uint32_t* tx, std::uint32_t* events) {
    *rx = static_cast<std::uint32_t>(kReplyLine.size());
    *tx = 0;
    *events = 0;
    return 0;
}
// No position is kept: each call copies from the start of the line, at most its 9 bytes. A count
// of 4 would give "mmHg", and the next call "mmHg" again.
Status read(Handle, void* buffer, std::uint32_t count, std::uint32_t* done) {
    const std::size_t taken = std::min<std::size_t>(count, kReplyLine.size());
    std::memcpy(buffer, kReplyLine.data(), taken);
    *done = static_cast<std::uint32_t>(taken);
    return 0;
}

void receptionPath() {
    pravolix::d2xx::Functions functions;
    functions.OpenEx = openEx;
    functions.SetBaudRate = [](Handle, std::uint32_t) -> Status { return 0; };
    functions.SetDataCharacteristics = [](Handle, std::uint8_t, std::uint8_t,
                                          std::uint8_t) -> Status { return 0; };
    functions.SetFlowControl = [](Handle, std::uint16_t, std::uint8_t, std::uint8_t) -> Status {
        return 0;
    };
    functions.SetDtr = anySetting;
    functions.SetRts = anySetting;
    functions.SetTimeouts = [](Handle, std::uint32_t, std::uint32_t) -> Status { return 0; };
    functions.GetStatus = getStatus;
    functions.Read = read;

    pravolix::D2XXUnit unit{functions};
    pravolix::MonitorPort port{unit};
    pravolix::MonitorReceiver receiver{port};
    // Without an open port the loop below would time something other than the reception path.
    if (!port.OpenMonitor("BENCH")) std::abort();

    constexpr int kReadings = 2'000'000;
    long long checksum = 0;
    // Taken after the port is opened, so that allocations made while setting up stay out of the
    // figure per reading.
    const std::size_t allocationsBefore = allocations;
    const auto start = Clock::now();
    for (int i = 0; i < kReadings; ++i) {
        if (const auto reading = receiver.tick()) checksum += reading->value;
    }
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    const std::size_t allocationsDuring = allocations - allocationsBefore;
    // Each tick has to yield 123, so the sum must be 2,000,000 x 123 = 246,000,000. A missed or
    // misread line ends the run before a figure is printed. The check also keeps the readings in
    // use, so the loop's work can't be dropped as unneeded.
    if (checksum != 123LL * kReadings) std::abort();
    std::printf("reception path: %.1f ns per reading, %.3f allocations per reading (%d readings)\n",
                elapsed.count() / kReadings, static_cast<double>(allocationsDuring) / kReadings,
                kReadings);
}

void lineCutting() {
    std::string stream;
    // The size is tested before a line is added, so the stream ends on a whole line, slightly past
    // 10 MB. Values run from 0 to 999, giving lines of differing length, and every fiftieth
    // reading is followed by a long line that isn't one.
    for (int i = 0; stream.size() < 10 * 1000 * 1000; ++i) {
        stream += "mmHg:" + std::to_string(i % 1000) + "\r";
        if (i % 50 == 0) stream += "PRAVOLIX SIM 1.0 identification and some longer text\r";
    }
    constexpr std::size_t kChunk = 4096;
    double best = 1e30;
    std::size_t lines = 0;
    for (int round = 0; round < 5; ++round) {
        // A fresh text and a zeroed count each round, so nothing is carried over and the count
        // printed is that of one pass.
        pravolix::ReceiveText text;
        lines = 0;
        const auto start = Clock::now();
        for (std::size_t at = 0; at < stream.size(); at += kChunk) {
            // Chunks are cut without regard to line ends, so a line may begin in one append and
            // finish in the next. The last chunk is usually shorter than 4096 bytes, hence the
            // min.
            text.append(stream.data() + at, std::min(kChunk, stream.size() - at));
            while (text.cutLine()) ++lines;
        }
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        // The shortest round is the one least disturbed by other work on the machine.
        best = std::min(best, elapsed.count());
    }
    std::printf(
        "line cutting: %.0f MB/s on a %.1f MB stream (%zu lines, %zu-byte appends, best of 5)\n",
        stream.size() / 1e6 / best, stream.size() / 1e6, lines, kChunk);
}

}  // namespace

int main() {
    receptionPath();
    lineCutting();
    return 0;
}
