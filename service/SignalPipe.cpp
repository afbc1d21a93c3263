/*
 * Carries a signal's number from the handler to the event loop: the handler writes one byte into
 * end 0, the notifier wakes on end 1 and the loop calls the given function. Both ends belong to
 * the whole process, so an object must exist before watch() has a use.
 */
#include "SignalPipe.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace pravolix::service {
namespace {

int pipeEnds[2] = {-1, -1};

extern "C" void onSignal(int number) {
    // The signal may land between a failed call and the code that reads its errno.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = saved;
}

}  // namespace

SignalPipe::SignalPipe(std::function<void(int signal)> handler) : handler_(std::move(handler)) {
    // Non-blocking, so a full buffer cannot hang the handler and readSignals() ends once it is
    // empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0)
        throw std::runtime_error("Cannot make the signal socket pair");
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalPipe::readSignals);
}

SignalPipe::~SignalPipe() {
    notifier_.reset();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void SignalPipe::watch(std::initializer_list<int> numbers) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : numbers) ::sigaction(number, &action, nullptr);
}

void SignalPipe::readSignals() {
    unsigned char byte = 0;
    while (::read(pipeEnds[1], &byte, 1) == 1) handler_(byte);
}

}  // namespace pravolix::service
