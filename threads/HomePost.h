#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "ThreadInbox.h"

namespace pravolix {

// The way back from a worker thread to the thread of the object that hosts
// it: a job posts here, and the work runs on the host's thread while
// the host lives; after the host's end it is dropped. A job takes a copy
// along, so it never reads the host itself.
class HomePost {
public:
    // `inbox` lives on the host's thread and ends with the host.
    explicit HomePost(ThreadInbox* inbox) : link_(std::make_shared<Link>()) {
        link_->inbox = inbox;
    }

    void operator()(std::function<void()> work) const {
        const std::lock_guard lock(link_->mutex);
        if (link_->inbox) link_->inbox->post(std::move(work));
    }
    // By the host, as it ends: later posts are dropped.
    void close() const {
        const std::lock_guard lock(link_->mutex);
        link_->inbox = nullptr;
    }

private:
    struct Link {
        std::mutex mutex;
        ThreadInbox* inbox = nullptr;
    };
    std::shared_ptr<Link> link_;
};

}  // namespace pravolix
