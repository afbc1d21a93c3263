/*
 * Plays the monitor on the master side of a pseudo-terminal. The constructor opens both ends and
 * starts a thread that polls the master, records what arrives under a mutex and answers a command
 * when its CR comes. Both the destructor and unplug set the stop flag and join that thread before
 * closing the master, so the thread does not use a closed descriptor.
 */
#include "PtyMonitor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace pravolix::test {

namespace {

constexpr std::chrono::milliseconds kPauseBetweenPieces{30};

void writeAll(int descriptor, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        // A failed write ends the reply early without an error, while a short one goes on from
        // where it stopped.
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace

PtyMonitor::PtyMonitor(std::vector<std::string> readingPieces)
    : readingPieces_(std::move(readingPieces)) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    slavePath_ = ptsname(master_);
    // Kept open so the master never sees a hang-up between the program's opens.
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throw std::runtime_error("cannot open " + slavePath_);
    server_ = std::thread([this] { serve(); });
}

PtyMonitor::~PtyMonitor() {
    stop_ = true;
    server_.join();
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
}

std::string PtyMonitor::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void PtyMonitor::unplug() {
    stop_ = true;
    server_.join();
    // A thread that ends at once keeps server_ joinable, because the destructor joins it again and
    // joining an empty std::thread throws.
    server_ = std::thread([] {});
    ::close(master_);
    master_ = -1;
}

void PtyMonitor::serve() {
    std::string command;
    while (!stop_) {
        pollfd watch{master_, POLLIN, 0};
        // The 20 ms limit lets the loop notice stop_ while nothing arrives.
        if (poll(&watch, 1, 20) <= 0 || !(watch.revents & POLLIN)) continue;
        char bytes[256];
        const ssize_t got = ::read(master_, bytes, sizeof bytes);
        if (got <= 0) continue;
        {
            std::lock_guard lock(mutex_);
            received_.append(bytes, static_cast<std::size_t>(got));
        }
        for (ssize_t i = 0; i < got; ++i) {
            // The command outlives a single read, so one split over two reads is still answered
            // once.
            if (bytes[i] != '\r') {
                command += bytes[i];
                continue;
            }
            answer(command);
            command.clear();
        }
    }
}

void PtyMonitor::answer(const std::string& command) {
    if (command == "V") writeAll(master_, "PRAVOLIX PTY 1.0\r");
    if (command != "R") return;
    // The stop flag is not looked at here, so a join waits until the remaining pieces are sent.
    for (std::size_t i = 0; i < readingPieces_.size(); ++i) {
        if (i > 0) std::this_thread::sleep_for(kPauseBetweenPieces);
        writeAll(master_, readingPieces_[i]);
    }
}

}  // namespace pravolix::test
