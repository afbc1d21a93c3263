/*
 * Carries signals out of their handler and into the event loop, one byte each, through a
 * process-wide socket pair. `watch` routes a signal to `onSignal`, which writes its number; the
 * notifier then calls `readSignals`, which passes it to the callback given at construction.
 */
#include "SignalPipe.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace pravolix {
namespace {

// [0] is written by the handler, [1] read by the notifier.
int pipeEnds[2] = {-1, -1};

extern "C" void onSignal(int number) {
    // The write may change errno, which the interrupted code might be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Non-blocking: with the pair full, the signal is dropped rather than the
    // handler stuck; the ones already waiting are read.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = saved;
}

void setAction(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
}

}  // namespace

SignalPipe::SignalPipe(std::function<void(int signal)> handler) : handler_(std::move(handler)) {
    // A signal handler gets no object pointer, so the pair is global and a second object would
    // overwrite its descriptors.
    if (pipeEnds[0] >= 0) throw std::logic_error("one SignalPipe per process");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0)
        throw std::runtime_error("Cannot make the signal socket pair");
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalPipe::readSignals);
}

SignalPipe::~SignalPipe() {
    // Default actions return before the descriptors close, so later signals do not reach a handler
    // writing to a closed one.
    for (const int number : watched_) setAction(number, SIG_DFL);
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void SignalPipe::watch(std::initializer_list<int> numbers) {
    for (const int number : numbers) {
        setAction(number, onSignal);
        watched_.push_back(number);
    }
}

// One wake-up may cover several signals, so it reads until the pair is empty.
void SignalPipe::readSignals() {
    unsigned char byte = 0;
    while (::read(pipeEnds[1], &byte, 1) == 1) handler_(byte);
}

}  // namespace pravolix
