#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "MonitoringThread.h"
#include "ProgramEnd.h"

namespace pravolix {

// One object of type `T` made, used and deleted on a MonitoringThread of its
// own. Every job holds the object's slot, never this host: a thread left
// behind after the stop limit (a device call that never returns) runs its
// queued jobs when the call comes back, and they find the slot, emptied or
// not, where a freed host would have been.
template <typename T>
class HostedObject {
public:
    explicit HostedObject(const QString& threadName) : thread_(threadName) {}
    // end(), then the thread, within what is left of the stop limit; one
    // that does not end is let go (MonitoringThread).
    ~HostedObject() {
        end({});
        thread_.stop(ProgramEnd::left());
    }
    HostedObject(const HostedObject&) = delete;
    HostedObject& operator=(const HostedObject&) = delete;

    // Makes the object on the thread; `made` runs there after it, with it.
    void make(std::function<std::unique_ptr<T>()> maker, std::function<void(T&)> made = {}) {
        thread_.post([slot = slot_, maker = std::move(maker), made = std::move(made)] {
            slot->object = maker();
            if (made && slot->object) made(*slot->object);
        });
    }
    // Runs `work` on the thread with the object, when there is one.
    void post(std::function<void(T&)> work) {
        if (ended_) return;
        thread_.post([slot = slot_, work = std::move(work)] {
            if (slot->object) work(*slot->object);
        });
    }
    // Runs `last` with the object on the thread, then deletes it there. Later posts are dropped.
    void end(std::function<void(T&)> last) {
        if (ended_) return;
        ended_ = true;
        thread_.post([slot = slot_, last = std::move(last)] {
            if (slot->object && last) last(*slot->object);
            slot->object.reset();
        });
    }
    // Ends the thread after what is queued; false when it did not end within `timeout`.
    bool stop(std::chrono::milliseconds timeout) { return thread_.stop(timeout); }
    bool ended() const { return ended_; }

    MonitoringThread& thread() { return thread_; }
    const MonitoringThread& thread() const { return thread_; }
    // The object: to be touched only on the thread, or while it is held (tests).
    T* onThread() const { return slot_->object.get(); }

private:
    struct Slot {
        std::unique_ptr<T> object;
    };
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
    MonitoringThread thread_;
    bool ended_ = false;
};

}  // namespace pravolix
