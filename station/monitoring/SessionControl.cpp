/*
 * Lets a window drive a monitoring session that lives on another thread, without waiting for it.
 * Calls become functions posted to the session through `command`; what the session signals is
 * copied and posted back through toWindow_, where the mirrored fields are set before the signal
 * goes on. The mirror therefore trails the session by whatever is still queued. A standard
 * exception from a command comes back as errorOccurred. `close` is the last command: those given
 * after it are dropped.
 */
#include "SessionControl.h"

#include <exception>

#include "ThreadInbox.h"

namespace pravolix {

SessionControl::SessionControl(MonitorSession::Environment environment, QObject* parent)
    : QObject(parent), toWindow_(new ThreadInbox(this)), session_(QStringLiteral("monitoring")) {
    session_.make(
        [environment = std::move(environment)]() mutable {
            // The environment is moved out, so this factory can make one session only.
            return std::make_unique<MonitorSession>(std::move(environment));
        },
        [this, toWindow = toWindow_](MonitorSession& session) { wire(session, toWindow); });
}

// The session ends on its thread (the monitor and the log closed with it),
// then the thread, within the stop limit (HostedObject).
SessionControl::~SessionControl() { toWindow_.close(); }

// closeSent_ is checked when the command is given, not when it runs, so commands queued before
// `close` are still carried out.
void SessionControl::command(std::function<void(MonitorSession&)> work) {
    if (closeSent_) return;
    session_.post([this, toWindow = toWindow_, work = std::move(work)](MonitorSession& session) {
        try {
            work(session);
        } catch (const std::exception& error) {
            // The text is copied out now, as the exception is gone by the time the window's thread
            // runs this.
            toWindow(
                [this, message = QString::fromUtf8(error.what())] { emit errorOccurred(message); });
        }
    });
}

// Unlike `command`, this still posts after `close` and does not turn exceptions into
// errorOccurred, so the work has to handle its own.
void SessionControl::onSession(std::function<void(MonitorSession&)> work) {
    session_.post(std::move(work));
}

// Connected on the monitoring thread, directly: each event takes its values
// along to the window's thread, where the mirror is set before it goes out.
// `this` is only touched there, while this object lives.
void SessionControl::wire(MonitorSession& session, const HomePost& toWindow) {
    connect(&session, &MonitorSession::connected, &session,
            [this, toWindow](const QString& serial) {
                toWindow([this, serial] {
                    state_ = MonitorState::Connected;
                    deviceSerial_ = serial;
                    emit connected(serial);
                });
            });
    connect(&session, &MonitorSession::stateChanged, &session,
            [this, toWindow](MonitorState state) {
                toWindow([this, state] {
                    state_ = state;
                    emit stateChanged(state);
                });
            });
    connect(&session, &MonitorSession::readingTaken, &session,
            [this, toWindow](const TakenReading& reading) {
                toWindow([this, reading] { emit readingTaken(reading); });
            });
    connect(&session, &MonitorSession::requestsStopped, &session,
            [this, toWindow] { toWindow([this] { emit requestsStopped(); }); });
    connect(&session, &MonitorSession::linkChanged, &session, [this, toWindow](LinkState link) {
        toWindow([this, link] {
            link_ = link;
            emit linkChanged(link);
        });
    });
    connect(&session, &MonitorSession::logStarted, &session,
            [this, toWindow, &session](const QString& fileName) {
                // The path is asked for here, on the session's thread; the function posted to the
                // window must not touch the session.
                const QString path = QString::fromStdString(session.logFilePath());
                toWindow([this, fileName, path] {
                    logging_ = true;
                    logFilePath_ = path;
                    emit logStarted(fileName, path);
                });
            });
    connect(&session, &MonitorSession::logStopped, &session, [this, toWindow] {
        toWindow([this] {
            logging_ = false;
            emit logStopped();
        });
    });
    connect(&session, &MonitorSession::errorOccurred, &session,
            [this, toWindow](const QString& message) {
                toWindow([this, message] { emit errorOccurred(message); });
            });
    // The session's pump-downs, cut and judged on its thread as the service does.
    auto* runs = new SessionRuns(session, {});
    const auto notice = [this, toWindow](const QString& line) {
        toWindow([this, line] { emit runNotice(line); });
    };
    // Only the finished line crosses to the window; the SlowRun itself stays on the session's
    // thread.
    connect(runs, &SessionRuns::slowRun, &session,
            [notice](const SlowRun&, const QString& line) { notice(line); });
    connect(runs, &SessionRuns::referenceNews, &session, notice);
    connect(runs, &SessionRuns::errorOccurred, &session, [this, toWindow](const QString& message) {
        toWindow([this, message] { emit errorOccurred(message); });
    });
}

void SessionControl::listMonitors() {
    command([this, toWindow = toWindow_](MonitorSession& session) {
        // The capture runs listMonitors on the session's thread, and just the resulting list
        // travels. If it raises, monitorsListed is not sent and the error goes out instead.
        toWindow([this, monitors = session.listMonitors()] { emit monitorsListed(monitors); });
    });
}

void SessionControl::connectTo(const std::string& serial) {
    command([this, toWindow = toWindow_, serial](MonitorSession& session) {
        const bool opened = session.connectTo(serial);
        // False is an ordinary answer, for a monitor that would not open. When connectTo raises,
        // no answer is sent, only errorOccurred.
        toWindow([this, opened] { emit connectAnswered(opened); });
    });
}

void SessionControl::startMonitoring() {
    command([](MonitorSession& session) { session.startMonitoring(); });
}

void SessionControl::stopMonitoring() {
    command([](MonitorSession& session) { session.stopMonitoring(); });
}

void SessionControl::startLog() {
    command([](MonitorSession& session) { session.startLog(); });
}

void SessionControl::stopLog() {
    command([](MonitorSession& session) { session.stopLog(); });
}

void SessionControl::settingsSaved(const Settings& settings) {
    // The command carries its own copy, so the window may go on editing its settings while this
    // waits in the queue. The session's settings are replaced as a whole.
    command([settings](MonitorSession& session) { session.settings() = settings; });
}

void SessionControl::setRunsSetup(SessionRuns::Setup setup) {
    command([setup = std::move(setup)](MonitorSession& session) {
        // The runs object is created in `wire` with an empty setup, which this replaces; a session
        // without one ignores the call.
        if (SessionRuns* runs = SessionRuns::of(session)) runs->setSetup(setup);
    });
}

void SessionControl::setRequestInterval(std::uint32_t milliseconds) {
    // Stored at once on the caller's side, unlike the mirrored fields, which wait for the
    // session's signal. It changes even when the command is dropped after `close`.
    requestInterval_ = milliseconds;
    command([milliseconds](MonitorSession& session) { session.setRequestInterval(milliseconds); });
}

void SessionControl::setWarningSender(std::unique_ptr<WarningSender> sender) {
    // A std::function must be copyable, so the sender travels in a shared box.
    auto box = std::make_shared<std::unique_ptr<WarningSender>>(std::move(sender));
    // Running this empties the box, so the work is good for one run although the function can be
    // copied.
    command([box](MonitorSession& session) { session.setWarningSender(std::move(*box)); });
}

void SessionControl::close() {
    if (closeSent_) return;
    command([this, toWindow = toWindow_](MonitorSession& session) {
        // Caught here rather than left to `command`, so that `closed` still goes out when closing
        // raises; the error is posted first.
        try {
            session.close();
        } catch (const std::exception& error) {
            toWindow(
                [this, message = QString::fromUtf8(error.what())] { emit errorOccurred(message); });
        }
        toWindow([this] {
            sessionClosed_ = true;
            emit closed();
        });
    });
    // Set after the command is posted: set earlier, it would make `command` drop the close itself.
    closeSent_ = true;
}

}  // namespace pravolix
