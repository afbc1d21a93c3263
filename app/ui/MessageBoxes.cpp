/*
 * Builds the program's message boxes and runs each in an event loop of its own. The show methods
 * share makeBox for the look and run for the loop; run lists a box in open_ just while it stands,
 * so closeOpenBoxes, called from inside such a loop, can reach it.
 */
#include "MessageBoxes.h"

#include <QMessageBox>

#include "AppConstants.h"

namespace pravolix {

QString errorBoxText(const QString& message) {
    // Compares character codes: "Failed" gets a stop, while a text ending in ")" or "!" stays as
    // it is.
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + QLatin1Char('.');
    return message;
}

namespace {

std::unique_ptr<QMessageBox> makeBox(QMessageBox::Icon icon, const QString& text, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(icon, QString::fromLatin1(kProgramTitle), text,
                                             QMessageBox::Ok, parent);
    box->setWindowModality(Qt::ApplicationModal);
    // Keeps Qt from reading markup in a message that happens to contain tags.
    box->setTextFormat(Qt::PlainText);
    return box;
}

}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const QString& text, QWidget* parent) {
    return makeBox(QMessageBox::NoIcon, text, parent);
}

std::unique_ptr<QMessageBox> makeErrorBox(const QString& message, QWidget* parent) {
    return makeBox(QMessageBox::Critical, errorBoxText(message), parent);
}

void MessageBoxes::showMessage(const QString& text, QWidget*) {
    // Without an owner the box is centred on the screen.
    run(*makeMessageBox(text, nullptr));
}

void MessageBoxes::showError(const QString& message, QWidget* parent) {
    run(*makeErrorBox(message, parent));
}

void MessageBoxes::showWarning(const QString& text, QWidget* parent) {
    run(*makeBox(QMessageBox::Warning, text, parent));
}

void MessageBoxes::showInformation(const QString& text, QWidget* parent) {
    run(*makeBox(QMessageBox::Information, text, parent));
}

void MessageBoxes::run(QMessageBox& box) {
    open_.push_back(&box);
    box.exec();
    std::erase(open_, &box);
}

void MessageBoxes::closeOpenBoxes() {
    // done() only ends a box's loop; run takes the box off the list later, when exec returns, so
    // the list holds still here.
    for (QMessageBox* box : open_) box->done(QMessageBox::Ok);
}

}  // namespace pravolix
