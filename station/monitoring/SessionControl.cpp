#include "SessionControl.h"

#include <exception>

#include "ThreadInbox.h"

namespace pravolix {
namespace {

// Longer than a plant network link's last send (2 s) at the end.
constexpr std::chrono::milliseconds kEndWait{3000};

}  // namespace

SessionControl::SessionControl(MonitorSession::Environment environment, QObject* parent)
    : QObject(parent),
      events_(new ThreadInbox(this)),
      thread_(std::make_unique<MonitoringThread>()) {
    thread_->post([this, environment = std::move(environment)]() mutable {
        session_ = new MonitorSession(std::move(environment));
        wire(*session_);
    });
}

SessionControl::~SessionControl() {
    thread_->post([this] {
        delete session_;
        session_ = nullptr;
    });
    thread_->stop(kEndWait);
}

void SessionControl::toWindow(std::function<void()> event) { events_->post(std::move(event)); }

void SessionControl::command(std::function<void(MonitorSession&)> work) {
    if (closeSent_) return;
    thread_->post([this, work = std::move(work)] {
        try {
            work(*session_);
        } catch (const std::exception& error) {
            toWindow(
                [this, message = QString::fromUtf8(error.what())] { emit errorOccurred(message); });
        }
    });
}

void SessionControl::onSession(std::function<void(MonitorSession&)> work) {
    thread_->post([this, work = std::move(work)] {
        if (session_) work(*session_);
    });
}

// Connected on the monitoring thread, directly: each event takes its values
// along to the window's thread, where the mirror is set before it goes out.
void SessionControl::wire(MonitorSession& session) {
    connect(&session, &MonitorSession::connected, &session, [this](const QString& serial) {
        toWindow([this, serial] {
            state_ = MonitorState::Connected;
            deviceSerial_ = serial;
            emit connected(serial);
        });
    });
    connect(&session, &MonitorSession::stateChanged, &session, [this](MonitorState state) {
        toWindow([this, state] {
            state_ = state;
            emit stateChanged(state);
        });
    });
    connect(&session, &MonitorSession::readingTaken, &session, [this](const TakenReading& reading) {
        toWindow([this, reading] { emit readingTaken(reading); });
    });
    connect(&session, &MonitorSession::requestsStopped, &session,
            [this] { toWindow([this] { emit requestsStopped(); }); });
    connect(&session, &MonitorSession::linkChanged, &session, [this](LinkState link) {
        toWindow([this, link] {
            link_ = link;
            emit linkChanged(link);
        });
    });
    connect(&session, &MonitorSession::logStarted, &session,
            [this, &session](const QString& fileName) {
                const QString path = QString::fromStdString(session.logFilePath());
                toWindow([this, fileName, path] {
                    logging_ = true;
                    logFilePath_ = path;
                    emit logStarted(fileName, path);
                });
            });
    connect(&session, &MonitorSession::logStopped, &session, [this] {
        toWindow([this] {
            logging_ = false;
            emit logStopped();
        });
    });
    connect(&session, &MonitorSession::errorOccurred, &session, [this](const QString& message) {
        toWindow([this, message] { emit errorOccurred(message); });
    });
}

void SessionControl::listMonitors() {
    command([this](MonitorSession& session) {
        toWindow([this, monitors = session.listMonitors()] { emit monitorsListed(monitors); });
    });
}

void SessionControl::connectTo(const std::string& serial) {
    command([this, serial](MonitorSession& session) {
        const bool opened = session.connectTo(serial);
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
    command([settings](MonitorSession& session) { session.settings() = settings; });
}

void SessionControl::setRequestInterval(std::uint32_t milliseconds) {
    requestInterval_ = milliseconds;
    command([milliseconds](MonitorSession& session) { session.setRequestInterval(milliseconds); });
}

void SessionControl::setWarningSender(std::unique_ptr<WarningSender> sender) {
    // A std::function must be copyable, so the sender travels in a shared box.
    auto box = std::make_shared<std::unique_ptr<WarningSender>>(std::move(sender));
    command([box](MonitorSession& session) { session.setWarningSender(std::move(*box)); });
}

void SessionControl::close() {
    if (closeSent_) return;
    command([this](MonitorSession& session) {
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
    closeSent_ = true;
}

}  // namespace pravolix
