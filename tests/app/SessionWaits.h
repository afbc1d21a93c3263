#pragma once

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "MainForm.h"

namespace pravolix::test {

// For a window whose monitoring thread runs freely: waits, with the window's
// loop turning, until what the window posted to the session has run there
// and the events it gave have come back, for a few rounds (an event may
// post a command). False if the thread did not answer within 10 s.
inline bool settleSession(TMainForm& form, int rounds = 3) {
    for (int round = 0; round < rounds; ++round) {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        form.control().onSession([ran](MonitorSession&) { ran->store(true); });
        if (!QTest::qWaitFor([&] { return ran->load(); }, 10000)) return false;
        // Whatever the session posted to the window before is queued here by now.
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

// From the connected monitor at start: Monitor, then Collect, both answered.
inline bool monitorAndCollect(TMainForm& form) {
    if (!settleSession(form) || form.control().state() != MonitorState::Connected) return false;
    form.BitBtn1Click();
    form.sb5Click();
    return settleSession(form) && form.control().logging();
}

// Asks the session on its own thread and waits for the answer, with the
// window's loop turning; nothing if it did not come within 10 s.
template <typename T>
std::optional<T> askSession(TMainForm& form, std::function<T(MonitorSession&)> ask) {
    struct Answer {
        std::mutex mutex;
        std::optional<T> value;
    };
    auto answer = std::make_shared<Answer>();
    form.control().onSession([answer, ask = std::move(ask)](MonitorSession& session) {
        T value = ask(session);
        const std::lock_guard lock(answer->mutex);
        answer->value = std::move(value);
    });
    std::optional<T> got;
    // An answer that never came is the empty result.
    (void)QTest::qWaitFor(
        [&] {
            const std::lock_guard lock(answer->mutex);
            got = answer->value;
            return got.has_value();
        },
        10000);
    return got;
}

// Closes the window and waits until it has gone: the session has closed the
// monitor and the log by then.
inline bool closeAndWait(TMainForm& form) {
    form.close();
    return QTest::qWaitFor([&] { return !form.isVisible(); }, 10000);
}

}  // namespace pravolix::test
