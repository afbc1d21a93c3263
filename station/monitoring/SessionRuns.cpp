/*
 * Passes a session's readings to LiveRuns and turns what comes back into signals. Each reading
 * either ends a run, which is emitted as ended, or may bring slow news, which is emitted and
 * mailed. A stop of the requests ends the run by the same path as a reading does. The thresholds
 * and the reference are set anew whenever the serial or the setup changes, so the runs are judged
 * for the monitor the session names.
 */
#include "SessionRuns.h"

#include <QPointer>
#include <exception>

#include "RunText.h"

namespace pravolix {

SessionRuns::SessionRuns(MonitorSession& session, Setup setup)
    : QObject(&session),
      session_(session),
      setup_(std::move(setup)),
      runs_(session.settings().WLevel) {
    // The session may already have a serial by now, and its `connected` signal would then not come
    // again for it.
    judgeFor(session.deviceSerial());
    connect(&session, &MonitorSession::connected, this,
            [this](const QString& serial) { judgeFor(serial.toStdString()); });
    connect(&session, &MonitorSession::readingTaken, this, &SessionRuns::taken);
    connect(&session, &MonitorSession::requestsStopped, this, &SessionRuns::requestsStopped);
    // Any state but Monitoring ends the run under way; `ended` does nothing when no run comes
    // back.
    connect(&session, &MonitorSession::stateChanged, this, [this](MonitorState state) {
        if (state != MonitorState::Monitoring) requestsStopped();
    });
}

SessionRuns* SessionRuns::of(MonitorSession& session) {
    return session.findChild<SessionRuns*>(QString(), Qt::FindDirectChildrenOnly);
}

void SessionRuns::setSetup(Setup setup) {
    setup_ = std::move(setup);
    judgeFor(session_.deviceSerial());
}

void SessionRuns::judgeFor(const std::string& serial) {
    const auto reference = setup_.references.find(serial);
    // A serial with no marked reference is still judged by the thresholds, with an empty
    // reference.
    runs_.setJudging(
        runJudging(setup_.thresholds, reference == setup_.references.end()
                                          ? std::nullopt
                                          : std::optional<std::string>(reference->second)));
    if (const auto news = runs_.referenceNews())
        emit referenceNews(QString::fromStdString(serial + ": " + *news));
}

void SessionRuns::requestsStopped() { ended(runs_.requestsStopped()); }

void SessionRuns::taken(const TakenReading& reading) {
    // A WLevel saved meanwhile: runs are measured against the new one from here.
    runs_.setWarningLevel(session_.settings().WLevel);
    const auto run = runs_.add(reading);
    ended(run);
    // A reading that ended a run is not also asked for slow news.
    if (run) return;
    if (const auto slow = runs_.slowNews()) tellSlow(*slow);
}

void SessionRuns::ended(const std::optional<JudgedRun>& run) {
    if (!run) return;
    emit runEnded(*run);
    if (const auto news = runs_.referenceNews())
        emit referenceNews(QString::fromStdString(session_.deviceSerial() + ": " + *news));
}

void SessionRuns::tellSlow(const SlowRun& slow) {
    const std::string& serial = session_.deviceSerial();
    emit slowRun(slow, QString::fromStdString(serial + ": " + slowRunLine(slow)));
    // The outcome comes later on this thread; this object may have gone by then.
    const auto failed = [self = QPointer<SessionRuns>(this)](const std::string& error) {
        // The guard is a QPointer, which turns null when this object is destroyed, so a late
        // outcome is dropped.
        if (self)
            emit self->errorOccurred(QStringLiteral("The slow pump-down e-mail failed: ") +
                                     QString::fromUtf8(error));
    };
    try {
        // A send that cannot start throws here, while a later failure comes through the callback;
        // both end in `failed`.
        session_.sendNoticeMail(slowRunSubject(serial), slowRunMailText(serial, slow),
                                [failed](const std::optional<std::string>& error) {
                                    if (error) failed(*error);
                                });
    } catch (const std::exception& error) {
        failed(error.what());
    }
}

}  // namespace pravolix
