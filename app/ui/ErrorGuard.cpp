#include "ErrorGuard.h"

#include <QMetaObject>
#include <QWidget>
#include <exception>

namespace pravolix {

ErrorGuard::ErrorGuard(std::shared_ptr<MessageBoxes> boxes, QWidget* owner,
                       std::function<QDateTime()> now, std::function<void()> countChanged)
    : boxes_(std::move(boxes)),
      owner_(owner),
      now_(std::move(now)),
      countChanged_(std::move(countChanged)) {}

void ErrorGuard::deferred(const std::function<void()>& handler) {
    ++runningHandlers_;
    try {
        handler();
    } catch (const std::exception& error) {
        later(QString::fromUtf8(error.what()));
    }
    --runningHandlers_;
    if (runningHandlers_ == 0 && errors_.waiting()) post();
}

void ErrorGuard::immediate(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        boxes_->showError(QString::fromUtf8(error.what()), owner_);
    }
}

void ErrorGuard::later(const QString& message) {
    if (!errors_.add(message, now_())) {
        if (countChanged_) countChanged_();
        return;
    }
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
    // A different failure while a box is up lands here again from that box's
    // own loop and opens its box on top.
    while (!closed_) {
        const std::optional<QString> message = errors_.takeNextWaiting();
        if (!message) return;
        boxes_->showError(*message, owner_);
        errors_.closed(*message);
        if (countChanged_) countChanged_();
    }
}

void ErrorGuard::close() {
    showWaiting();
    closed_ = true;
    boxes_->closeOpenBoxes();
}

}  // namespace pravolix
