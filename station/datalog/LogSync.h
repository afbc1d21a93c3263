#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace pravolix {

// Puts the data logs' records on the disk from a thread of its own, so a
// disk that takes seconds for a sync never holds up the thread that writes
// the records. A record reaches the disk within `within` of its write (plus
// the time the disk itself takes); one flagged `now` is synced at once.
// Every log of the process shares `shared()`; a test brings its own step.
class LogSync {
public:
    // Puts what was written to `descriptor` on the disk (fdatasync's way).
    using Step = std::function<void(int descriptor)>;
    using Clock = std::chrono::steady_clock;
    // Half of the second a power cut may take, so a slow sync still fits.
    static constexpr std::chrono::milliseconds kWithin{500};
    // How long the end of the process waits for the last syncs.
    static constexpr std::chrono::milliseconds kFinalWait{1000};

    class File;

    explicit LogSync(Step step = {}, std::chrono::milliseconds within = kWithin);
    ~LogSync();
    LogSync(const LogSync&) = delete;
    LogSync& operator=(const LogSync&) = delete;

    static std::shared_ptr<LogSync> shared();

    // Watches a copy of `descriptor`, which the caller may close at any time.
    std::shared_ptr<File> watch(int descriptor);
    // Bytes were written to the file; `now` asks for a sync at once.
    void written(const std::shared_ptr<File>& file, bool now);
    // The file is closed: a last sync, then its copy is closed.
    void closed(const std::shared_ptr<File>& file);
    // Every sync asked for so far has run (or `wait` has passed); for tests
    // and the end of a program.
    bool drain(std::chrono::milliseconds wait);

private:
    struct State;
    static void serve(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace pravolix
