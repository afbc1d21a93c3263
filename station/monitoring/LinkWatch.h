#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "MonitorState.h"

namespace pravolix {

// Tells from what the reception ticks see whether the monitor is still
// heard, when it counts as gone, when to look for it again and when a
// trouble e-mail is due. Plain time arithmetic; the session acts on it.
class LinkWatch {
public:
    using Clock = std::chrono::steady_clock;
    using Time = Clock::time_point;

    static constexpr std::chrono::milliseconds kShortestSilence{3000};
    static constexpr std::chrono::milliseconds kFailingLongEnough{1000};
    static constexpr std::chrono::milliseconds kSearchEvery{2000};
    static constexpr std::chrono::milliseconds kMailAfter{60000};

    // The longer of three request intervals and three seconds.
    static std::chrono::milliseconds silenceBound(std::uint32_t interval);

    LinkState state() const { return state_; }

    // A reading line arrived, or requests (re)started: the silence clock
    // starts again and a silence is over.
    void heard(Time now);
    // Requests stopped: nobody waits for an answer.
    void requestsStopped();
    // True when this tick turns a silence into "not answering".
    bool silenceBegins(Time now, bool requestsRunning, std::uint32_t interval);
    // How long the device's calls have failed in a row, this tick's included.
    std::chrono::milliseconds failing(Time now, bool callFailed);

    void lost(Time now);
    // True every kSearchEvery while lost; counts the search as made.
    bool searchDue(Time now);
    void found(Time now);

    // One e-mail per kind of trouble and run, once a trouble lasted kMailAfter.
    bool mailDue(Time now) const;
    // The e-mail about `trouble` went out (the state may have moved on since).
    void mailSent(LinkState trouble);
    // Both kinds may be mailed again (the monitor has answered long enough).
    void reArmMails() {
        silenceMailSent_ = false;
        lostMailSent_ = false;
    }
    // Tried again once the trouble has lasted another kMailAfter.
    void mailFailed(Time now) { troubleSince_ = now; }

private:
    void enter(LinkState state, Time now);

    LinkState state_ = LinkState::Answering;
    Time lastHeard_{};
    std::optional<Time> failingSince_;
    Time lastSearch_{};
    Time troubleSince_{};
    bool silenceMailSent_ = false;
    bool lostMailSent_ = false;
};

}  // namespace pravolix
