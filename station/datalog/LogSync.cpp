#include "LogSync.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pravolix {

class LogSync::File {
public:
    explicit File(int descriptor) : descriptor_(descriptor) {}

private:
    friend class LogSync;
    int descriptor_;
    std::optional<Clock::time_point> dirtySince_;
    bool now_ = false;
    bool closing_ = false;
};

struct LogSync::State {
    Step step;
    std::chrono::milliseconds within;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<File>> files;
    // Syncs asked for and done; drain() waits for the one to reach the other.
    std::uint64_t asked = 0;
    std::uint64_t done = 0;
    bool stopping = false;
    // The worker waits with no deadline, for a first write. Only then does a
    // plain write wake it: a deadline it already sleeps toward is never later
    // than the new write's.
    bool idle = false;
};

LogSync::LogSync(Step step, std::chrono::milliseconds within)
    : state_(std::make_shared<State>()) {
    state_->step = step ? std::move(step) : [](int descriptor) { ::fdatasync(descriptor); };
    state_->within = within;
    // The worker holds the state, so it may outlive this object at the end.
    std::thread([state = state_] {
        // Named for the figures by thread; it would otherwise carry its starter's name.
        ::pthread_setname_np(::pthread_self(), "log sync");
        serve(state);
    }).detach();
}

LogSync::~LogSync() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        for (const auto& file : state_->files) {
            if (file->dirtySince_) file->now_ = true;
        }
    }
    state_->changed.notify_all();
    drain(kFinalWait);
}

std::shared_ptr<LogSync> LogSync::shared() {
    static const std::shared_ptr<LogSync> sync = std::make_shared<LogSync>();
    return sync;
}

std::shared_ptr<LogSync::File> LogSync::watch(int descriptor) {
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return nullptr;
    auto file = std::make_shared<File>(copy);
    const std::lock_guard lock(state_->mutex);
    state_->files.push_back(file);
    return file;
}

void LogSync::written(const std::shared_ptr<File>& file, bool now) {
    if (!file) return;
    bool wake = now;
    {
        const std::lock_guard lock(state_->mutex);
        if (!file->dirtySince_) {
            file->dirtySince_ = Clock::now();
            ++state_->asked;
            wake = wake || state_->idle;
        }
        file->now_ = file->now_ || now;
    }
    if (wake) state_->changed.notify_all();
}

void LogSync::closed(const std::shared_ptr<File>& file) {
    if (!file) return;
    {
        const std::lock_guard lock(state_->mutex);
        if (!file->dirtySince_) ++state_->asked;
        file->dirtySince_ = file->dirtySince_.value_or(Clock::now());
        file->now_ = true;
        file->closing_ = true;
    }
    state_->changed.notify_all();
}

bool LogSync::drain(std::chrono::milliseconds wait) {
    std::unique_lock lock(state_->mutex);
    const std::uint64_t asked = state_->asked;
    return state_->changed.wait_for(lock, wait, [&] { return state_->done >= asked; });
}

void LogSync::serve(const std::shared_ptr<State>& state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
        const Clock::time_point now = Clock::now();
        std::vector<std::shared_ptr<File>> due;
        std::optional<Clock::time_point> next;
        for (const auto& file : state->files) {
            if (!file->dirtySince_) continue;
            const Clock::time_point deadline = *file->dirtySince_ + state->within;
            if (file->now_ || deadline <= now) {
                due.push_back(file);
            } else {
                next = next ? std::min(*next, deadline) : deadline;
            }
        }
        // Files due within half a period go along, so many logs share a wake-up.
        if (!due.empty()) {
            for (const auto& file : state->files) {
                if (!file->dirtySince_ || std::find(due.begin(), due.end(), file) != due.end())
                    continue;
                if (*file->dirtySince_ + state->within <= now + state->within / 2)
                    due.push_back(file);
            }
        }
        if (due.empty()) {
            if (state->stopping) return;
            state->idle = !next;
            if (next)
                state->changed.wait_until(lock, *next);
            else
                state->changed.wait(lock);
            state->idle = false;
            continue;
        }
        // Writes that come during the sync make the file due again.
        for (const auto& file : due) {
            file->dirtySince_.reset();
            file->now_ = false;
        }
        lock.unlock();
        for (const auto& file : due) state->step(file->descriptor_);
        lock.lock();
        for (const auto& file : due) {
            ++state->done;
            // Closed during this sync, after writes it did not cover: once more.
            if (!file->closing_ || file->dirtySince_) continue;
            ::close(file->descriptor_);
            std::erase(state->files, file);
        }
        state->changed.notify_all();
    }
}

}  // namespace pravolix
