#pragma once

#include <chrono>

namespace pravolix {

// systemd kills pravolixd this long after asking it to stop: the unit's
// TimeoutStopSec (packaging/service/pravolix.service, checked by a test).
inline constexpr std::chrono::milliseconds kUnitStopTimeout{5000};

// All a program's end may wait for its threads, every wait together: under
// half the unit's limit, so an end that runs over still has time to tell the
// journal and exit before systemd kills it. The window ends within it too.
inline constexpr std::chrono::milliseconds kStopLimit = kUnitStopTimeout * 2 / 5;

// The plant network's last send at an end given `limit`: the rest is for the
// threads to hang up and be joined.
constexpr std::chrono::milliseconds lastSendBudget(std::chrono::milliseconds limit) {
    return limit * 3 / 4;
}
inline constexpr std::chrono::milliseconds kLastSendBudget = lastSendBudget(kStopLimit);

// The program's end, shared by the program and the parts it loads (one
// record per process, however many copies of this library are linked in):
//
// - the stop clock: the first `begin()` starts it, and every wait of the end
//   takes at most what is `left()` of the stop limit, so waits in one
//   destructor after another never add up beyond it;
// - the threads let go: a thread that did not end in its time (a device
//   call, a host lookup, a mail server that never answers) is detached and
//   told here. Such a thread can wake inside a library whose globals the
//   process's normal exit destroys, so `exitNow` then ends the program
//   without running them.
class ProgramEnd {
public:
    static void begin();
    // What is left of the stop limit, at most `own`; `own` itself until the end began.
    static std::chrono::milliseconds left(std::chrono::milliseconds own = kStopLimit);

    static void letGo();
    static bool anyLetGo();

    // With a thread let go: flushes the C and C++ output and ends the process
    // with `status` at once. Otherwise returns `status` for main to return.
    static int exitNow(int status);
};

}  // namespace pravolix
