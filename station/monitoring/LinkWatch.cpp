/*
 * Holds the link's state and the moments from which silence, failing calls, searches and e-mails
 * are timed. The caller passes in the time, so nothing here reads a clock. Only found() leads out
 * of Lost; heard() and requestsStopped() end no more than a silence.
 */
#include "LinkWatch.h"

#include <algorithm>

namespace pravolix {

std::chrono::milliseconds LinkWatch::silenceBound(std::uint32_t interval) {
    // An interval of 500 ms gives 3000, one of 2000 gives 6000. The 3LL keeps the product from
    // wrapping in 32 bits.
    return std::max(std::chrono::milliseconds(3LL * interval), kShortestSilence);
}

void LinkWatch::heard(Time now) {
    lastHeard_ = now;
    if (state_ == LinkState::NotAnswering) state_ = LinkState::Answering;
}

void LinkWatch::requestsStopped() {
    if (state_ == LinkState::NotAnswering) state_ = LinkState::Answering;
}

bool LinkWatch::silenceBegins(Time now, bool requestsRunning, std::uint32_t interval) {
    if (state_ != LinkState::Answering || !requestsRunning) return false;
    if (now - lastHeard_ < silenceBound(interval)) return false;
    enter(LinkState::NotAnswering, now);
    return true;
}

std::chrono::milliseconds LinkWatch::failing(Time now, bool callFailed) {
    if (!callFailed) {
        failingSince_.reset();
        return {};
    }
    // The first failure in a row starts the count and returns 0.
    if (!failingSince_) failingSince_ = now;
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - *failingSince_);
}

void LinkWatch::lost(Time now) {
    // A silence that turns into a loss starts its trouble time anew, so the wait for the e-mail
    // does too.
    enter(LinkState::Lost, now);
    failingSince_.reset();
    // Puts the first search a full kSearchEvery after the loss.
    lastSearch_ = now;
}

bool LinkWatch::searchDue(Time now) {
    if (state_ != LinkState::Lost || now - lastSearch_ < kSearchEvery) return false;
    lastSearch_ = now;
    return true;
}

void LinkWatch::found(Time now) {
    state_ = LinkState::Answering;
    lastHeard_ = now;
}

bool LinkWatch::mailDue(Time now) const {
    if (state_ == LinkState::Answering || now - troubleSince_ < kMailAfter) return false;
    return state_ == LinkState::Lost ? !lostMailSent_ : !silenceMailSent_;
}

void LinkWatch::mailSent(LinkState trouble) {
    if (trouble == LinkState::Lost)
        lostMailSent_ = true;
    else if (trouble == LinkState::NotAnswering)
        silenceMailSent_ = true;
}

void LinkWatch::enter(LinkState state, Time now) {
    state_ = state;
    troubleSince_ = now;
}

}  // namespace pravolix
