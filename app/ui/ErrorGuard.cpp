#include "ErrorGuard.h"

#include <QMetaObject>
#include <QWidget>
#include <exception>

namespace pravolix {

ErrorGuard::ErrorGuard(std::shared_ptr<MessageBoxes> boxes, QWidget* owner)
    : boxes_(std::move(boxes)), owner_(owner) {}

void ErrorGuard::deferred(const std::function<void()>& handler) {
    ++runningHandlers_;
    try {
        handler();
    } catch (const std::exception& error) {
        waiting_.append(QString::fromUtf8(error.what()));
    }
    --runningHandlers_;
    if (runningHandlers_ == 0 && !waiting_.isEmpty()) post();
}

void ErrorGuard::immediate(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        boxes_->showError(QString::fromUtf8(error.what()), owner_);
    }
}

void ErrorGuard::later(const QString& message) {
    waiting_.append(message);
    if (runningHandlers_ == 0) post();
}

void ErrorGuard::post() {
    QMetaObject::invokeMethod(
        owner_, [this] { showWaiting(); }, Qt::QueuedConnection);
}

void ErrorGuard::showWaiting() {
    // A handler waiting in a loop of its own (the credential store) must not
    // get a box inside it; the handler posts the boxes again when it ends.
    if (runningHandlers_ > 0) return;
    // A failure while a box is up lands here again from that box's own loop
    // and opens one more box on top.
    while (!waiting_.isEmpty()) boxes_->showError(waiting_.takeFirst(), owner_);
}

}  // namespace pravolix
