#include "SessionEndSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <stdexcept>

namespace pravolix {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// [0] is written by the handler, [1] read by the notifier.
int pairEnds[2] = {-1, -1};

extern "C" void onSessionEnd(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // Non-blocking: with the pair full, one byte already waits to be read.
    [[maybe_unused]] const ssize_t written = ::write(pairEnds[0], &byte, 1);
    errno = savedErrno;
}

void setAction(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals) sigaction(signalNumber, &action, nullptr);
}

}  // namespace

SessionEndSignals::SessionEndSignals(std::function<void()> ending) : ending_(std::move(ending)) {
    if (pairEnds[0] >= 0) throw std::logic_error("one SessionEndSignals per process");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pairEnds) != 0)
        throw std::runtime_error("no socket pair for the session's end signals");
    notifier_ = new QSocketNotifier(pairEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEndSignals::signalled);
    setAction(onSessionEnd);
}

SessionEndSignals::~SessionEndSignals() {
    setAction(SIG_DFL);
    delete notifier_;
    ::close(pairEnds[0]);
    ::close(pairEnds[1]);
    pairEnds[0] = pairEnds[1] = -1;
}

void SessionEndSignals::signalled() {
    char bytes[64];
    while (::read(pairEnds[1], bytes, sizeof bytes) > 0) {
    }
    // A second signal while the close runs asks for nothing new.
    if (ended_) return;
    ended_ = true;
    ending_();
}

}  // namespace pravolix
