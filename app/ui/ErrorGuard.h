#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "MessageBoxes.h"
#include "StandingErrors.h"

class QWidget;

namespace pravolix {

// The one place where an error becomes the error box. Every handler runs in
// it; an error it raises ends the handler there, and nothing else catches.
// Deferred, the box opens once no deferred handler is running, so the timers
// keep firing under it, and a failure whose box waits or stands is counted
// instead of boxed again (`StandingErrors`); immediate, it opens before the
// handler's call returns, where the box must come at once (a dialog's own
// event loop, which no error may cross).
class ErrorGuard {
public:
    ErrorGuard(
        std::shared_ptr<MessageBoxes> boxes, QWidget* owner,
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); },
        std::function<void()> countChanged = {});

    void deferred(const std::function<void()>& handler);
    void immediate(const std::function<void()>& handler);
    // An error that an event reports rather than raises, boxed as a deferred one.
    void later(const QString& message);
    // Opens the waiting boxes now, when no later will come (the close).
    void showWaiting();
    // The owner is going: the waiting boxes are shown, then every box still
    // standing closes with it and no further box opens.
    void close();

    // The count of the failure repeated last while its box stands; empty
    // while none has repeated.
    QString countText() const { return errors_.countText(); }
    MessageBoxes& boxes() { return *boxes_; }

private:
    void post();

    std::shared_ptr<MessageBoxes> boxes_;
    QPointer<QWidget> owner_;
    std::function<QDateTime()> now_;
    std::function<void()> countChanged_;
    StandingErrors errors_;
    int runningHandlers_ = 0;
    bool closed_ = false;
};

}  // namespace pravolix
