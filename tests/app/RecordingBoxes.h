#pragma once

#include <QCoreApplication>
#include <string>
#include <vector>

#include "MessageBoxes.h"

namespace pravolix::test {

// Boxes that record their texts instead of waiting for a click.
class RecordingBoxes : public MessageBoxes {
public:
    void showMessage(const QString& text, QWidget*) override {
        messages.push_back(text.toStdString());
    }
    void showError(const QString& message, QWidget*) override {
        errors.push_back(message.toStdString());
    }

    void showWarning(const QString& text, QWidget*) override {
        warnings.push_back(text.toStdString());
    }
    void showInformation(const QString& text, QWidget*) override {
        messages.push_back(text.toStdString());
    }

    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// Error boxes open once the failed handler has returned, from the event loop;
// this runs what is queued so the recording boxes have seen them.
inline void showDeferredBoxes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

}  // namespace pravolix::test
