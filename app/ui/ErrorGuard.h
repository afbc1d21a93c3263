#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "MessageBoxes.h"

class QWidget;

namespace pravolix {

// The one place where an error becomes the error box. Every handler runs in
// it; an error it raises ends the handler there, and nothing else catches.
// Deferred, the box opens once no deferred handler is running, so the timers
// keep firing under it; immediate, it opens before the handler's call
// returns, where the box must come at once (a dialog's own event loop, which
// no error may cross).
class ErrorGuard {
public:
    ErrorGuard(std::shared_ptr<MessageBoxes> boxes, QWidget* owner);

    void deferred(const std::function<void()>& handler);
    void immediate(const std::function<void()>& handler);
    // An error that an event reports rather than raises, boxed as a deferred one.
    void later(const QString& message);
    // Opens the waiting boxes now, when no later will come (the close).
    void showWaiting();

    MessageBoxes& boxes() { return *boxes_; }

private:
    void post();

    std::shared_ptr<MessageBoxes> boxes_;
    QPointer<QWidget> owner_;
    QStringList waiting_;
    int runningHandlers_ = 0;
};

}  // namespace pravolix
