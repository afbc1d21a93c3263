#include "ProgramEnd.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "SteadyMs.h"

namespace {

struct EndRecord {
    std::atomic<bool> begun{false};
    std::atomic<std::int64_t> beganMs{0};
    std::atomic<bool> letGo{false};
};

}  // namespace

// Exported by the program (its link's dynamic list); a part loaded into it
// finds the program's record by this name, its own copy stays unused.
extern "C" __attribute__((visibility("default"))) EndRecord* pravolix_program_end_record() {
    static EndRecord record;
    return &record;
}

namespace pravolix {
namespace {

EndRecord& record() {
    static EndRecord* const found = [] {
        using Find = EndRecord* (*)();
        if (void* symbol = ::dlsym(RTLD_DEFAULT, "pravolix_program_end_record"))
            return reinterpret_cast<Find>(symbol)();
        return pravolix_program_end_record();
    }();
    return *found;
}

}  // namespace

void ProgramEnd::begin() {
    EndRecord& end = record();
    bool expected = false;
    if (end.begun.compare_exchange_strong(expected, true)) end.beganMs.store(steadyMs());
}

std::chrono::milliseconds ProgramEnd::left(std::chrono::milliseconds own) {
    const EndRecord& end = record();
    if (!end.begun.load()) return own;
    // begun is set before beganMs; a reader between the two sees the full limit.
    const std::int64_t began = end.beganMs.load();
    const std::int64_t remaining =
        began == 0 ? kStopLimit.count() : kStopLimit.count() - (steadyMs() - began);
    return std::clamp(std::chrono::milliseconds(remaining), std::chrono::milliseconds(0), own);
}

void ProgramEnd::letGo() { record().letGo.store(true); }

bool ProgramEnd::anyLetGo() { return record().letGo.load(); }

int ProgramEnd::exitNow(int status) {
    if (!anyLetGo()) return status;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace pravolix
