#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HomePost.h"
#include "HostedObject.h"
#include "MonitorSession.h"
#include "MonitoringThread.h"
#include "SessionRuns.h"

namespace pravolix {

class ThreadInbox;

// The window's hold on a MonitorSession that lives on a MonitoringThread.
// Commands are posted with values and return at once; what happens comes
// back as queued signals on the thread that made this object. Errors the
// session's calls raise come back as `errorOccurred` with the same text.
// A mirror of what the events said (state, link, serial, log) is kept here
// for the window to paint from; nothing here ever waits for the session.
class SessionControl : public QObject {
    Q_OBJECT

public:
    explicit SessionControl(MonitorSession::Environment environment, QObject* parent = nullptr);
    // Ends the session on its thread (the monitor and the log closed with
    // it), then the thread, waiting a bounded time.
    ~SessionControl() override;

    void listMonitors();
    void connectTo(const std::string& serial);
    void startMonitoring();
    void stopMonitoring();
    void startLog();
    void stopLog();
    void settingsSaved(const Settings& settings);
    // The [Runs] thresholds and reference runs the session's runs are judged by.
    void setRunsSetup(SessionRuns::Setup setup);
    void setRequestInterval(std::uint32_t milliseconds);
    // The sender lives on the monitoring thread from now on.
    void setWarningSender(std::unique_ptr<WarningSender> sender);
    // Requests stopped, the monitor and the log closed, a mail in flight
    // abandoned; then `closed`. Later commands are dropped.
    void close();
    // Runs `work` on the monitoring thread with the session, for what hangs
    // on the road of a reading (the plant network). Objects it makes there
    // may take the session as parent to end with it.
    void onSession(std::function<void(MonitorSession&)> work);

    MonitorState state() const { return state_; }
    LinkState link() const { return link_; }
    const QString& deviceSerial() const { return deviceSerial_; }
    bool logging() const { return logging_; }
    // The open or last log's path, as the session gave it.
    const QString& logFilePath() const { return logFilePath_; }
    std::uint32_t requestInterval() const { return requestInterval_; }
    bool closeSent() const { return closeSent_; }
    // The close command has run to its end on the monitoring thread.
    bool sessionClosed() const { return sessionClosed_; }

    MonitoringThread& monitoringThread() { return session_.thread(); }
    // The session itself: to be touched only on the monitoring thread, or
    // while that thread is held (tests).
    MonitorSession* sessionOnThread() const { return session_.onThread(); }

signals:
    void monitorsListed(const std::vector<pravolix::MonitorEntry>& monitors);
    void connected(const QString& serial);
    // A connect command ended without raising: `opened` false when the open failed.
    void connectAnswered(bool opened);
    void stateChanged(pravolix::MonitorState state);
    void readingTaken(const pravolix::TakenReading& reading);
    void requestsStopped();
    void linkChanged(pravolix::LinkState link);
    void logStarted(const QString& fileName, const QString& path);
    void logStopped();
    void errorOccurred(const QString& message);
    // A pump-down under way told slow ("PV000001: pump-down slow, …"), or a
    // marked reference run that is not among the runs held.
    void runNotice(const QString& line);
    void closed();

private:
    // Runs `work` on the monitoring thread; what it raises comes back as `errorOccurred`.
    void command(std::function<void(MonitorSession&)> work);
    void wire(MonitorSession& session, const HomePost& toWindow);

    // From the monitoring thread: an event runs on this object's thread
    // while it lives. Jobs take a copy along and never read this object.
    HomePost toWindow_;
    HostedObject<MonitorSession> session_;

    MonitorState state_ = MonitorState::NotConnected;
    LinkState link_ = LinkState::Answering;
    QString deviceSerial_;
    bool logging_ = false;
    QString logFilePath_;
    std::uint32_t requestInterval_ = 0;
    bool closeSent_ = false;
    bool sessionClosed_ = false;
};

}  // namespace pravolix
