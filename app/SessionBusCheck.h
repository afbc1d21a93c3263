#pragma once

#include <chrono>
#include <memory>

class QThread;

namespace pravolix {

class StatusNotices;

// Asks the desktop's session bus once, at start, whether it answers: a
// connection of our own says hello and makes one call, on a thread of its
// own. Qt's accessibility
// bridge asks the same bus on the window's thread when the first control is
// made, and a bus that takes the connection and never answers would keep the
// window from ever showing; the credential store sits behind it too.
class SessionBusCheck {
public:
    static constexpr std::chrono::milliseconds kWait{1000};

    // Starts asking at once.
    explicit SessionBusCheck(std::chrono::milliseconds wait = kWait);
    ~SessionBusCheck();
    SessionBusCheck(const SessionBusCheck&) = delete;
    SessionBusCheck& operator=(const SessionBusCheck&) = delete;

    // Waits for the answer until `wait` after the start, never longer. True
    // when the bus took the connection and kept silent; a bus that is not
    // there or refuses is no wait for anybody, so it is not silent.
    bool silent();

    // For this run, leaves a silent bus alone: everything in this process that
    // would connect to it (Qt's accessibility bridge, the credential store)
    // finds no bus at once instead, as on a desktop without one. Call before
    // the first control is made.
    static void leaveSilentBusAlone();

    // Says so in the status bar: the screen reader and the password store are
    // off for this run.
    static void postNotice(StatusNotices& notices);

    struct State;

private:
    std::chrono::steady_clock::time_point deadline_;
    std::shared_ptr<State> state_;
    std::unique_ptr<QThread> thread_;
};

}  // namespace pravolix
