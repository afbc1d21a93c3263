/*
 * Turns SIGINT and SIGTERM into a flag the watch loop tests, and restores the former handlers and
 * mask at the end.
 */
#include "StopSignals.h"

#include <csignal>

namespace pravolix::ctl {

namespace {

volatile std::sig_atomic_t stopAsked = 0;

void askStop(int) { stopAsked = 1; }

}  // namespace

StopSignals::StopSignals() {
    stopAsked = 0;
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, &previousMask_);
    waitMask_ = previousMask_;
    sigdelset(&waitMask_, SIGINT);
    sigdelset(&waitMask_, SIGTERM);
    struct sigaction action = {};
    action.sa_handler = askStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
}

StopSignals::~StopSignals() {
    // The handlers go back before the mask: a signal still pending arrives once it is unblocked
    // and then meets the previous action.
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool StopSignals::stopped() const { return stopAsked != 0; }

}  // namespace pravolix::ctl
