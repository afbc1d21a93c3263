#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace pravolix {

// Hands work to the thread this object lives on, through that thread's
// event loop: each post runs there once, in the order posted.
//
// The work waits in a list under a std::mutex, and the loop is only woken
// by a plain event; so the hand-over of every value a job carries is an
// ordinary lock, which ThreadSanitizer follows. Qt's own queued calls hand
// over through a library built without it, and would look like races.
class ThreadInbox : public QObject {
public:
    explicit ThreadInbox(QObject* parent = nullptr);
    // Work not yet run is dropped.
    ~ThreadInbox() override;
    ThreadInbox(const ThreadInbox&) = delete;
    ThreadInbox& operator=(const ThreadInbox&) = delete;

    // From any thread; returns at once.
    void post(std::function<void()> work);

    // Takes the lock and lets it go. The thread calls it as it ends and its
    // owner right after joining it, so the owner sees all the thread did:
    // Qt's join is not seen by ThreadSanitizer either.
    void handOver();

protected:
    bool event(QEvent* event) override;

private:
    // A job and the event that wakes the loop for it.
    struct Job {
        const QEvent* wake;
        std::function<void()> work;
    };

    std::mutex mutex_;
    std::deque<Job> jobs_;
};

}  // namespace pravolix
