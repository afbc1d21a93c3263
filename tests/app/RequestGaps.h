#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "D2xxFunctions.h"

namespace pravolix::test {

// Records, on the device side of the program (its D2XX table), when the
// monitor is asked for a reading: the one-byte write of "R". Whatever thread
// makes the call, the times are kept under a lock, so a test on the window's
// thread can ask for the largest gap between two requests.
class RequestGaps {
public:
    using Clock = std::chrono::steady_clock;

    // `functions` with its Write recorded; one table is recorded at a time.
    static d2xx::Functions recording(d2xx::Functions functions) {
        const std::lock_guard lock(mutex());
        realWrite() = functions.Write;
        functions.Write = &recordedWrite;
        return functions;
    }

    // Forgets the requests so far.
    static void clear() {
        const std::lock_guard lock(mutex());
        times().clear();
    }
    static std::size_t count() {
        const std::lock_guard lock(mutex());
        return times().size();
    }
    // When each request since clear() went out.
    static std::vector<Clock::time_point> requests() {
        const std::lock_guard lock(mutex());
        return times();
    }
    // The largest gap between two requests since clear(), up to `until`: a
    // request that never came counts up to then.
    static std::chrono::milliseconds largestGap(Clock::time_point since, Clock::time_point until) {
        const std::lock_guard lock(mutex());
        Clock::time_point previous = since;
        Clock::duration largest{};
        for (const Clock::time_point time : times()) {
            largest = std::max(largest, time - previous);
            previous = time;
        }
        largest = std::max(largest, until - previous);
        return std::chrono::duration_cast<std::chrono::milliseconds>(largest);
    }

private:
    static d2xx::Status PRAVOLIX_FTAPI recordedWrite(d2xx::Handle handle, void* buffer,
                                                     std::uint32_t count, std::uint32_t* done) {
        decltype(d2xx::Functions::Write) write;
        {
            const std::lock_guard lock(mutex());
            write = realWrite();
            if (count == 1 && *static_cast<const char*>(buffer) == 'R')
                times().push_back(Clock::now());
        }
        return write(handle, buffer, count, done);
    }
    static std::mutex& mutex() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<Clock::time_point>& times() {
        static std::vector<Clock::time_point> recorded;
        return recorded;
    }
    static decltype(d2xx::Functions::Write)& realWrite() {
        static decltype(d2xx::Functions::Write) write = nullptr;
        return write;
    }
};

}  // namespace pravolix::test
