#pragma once

#include <QString>
#include <memory>
#include <vector>

class QMessageBox;
class QWidget;

namespace pravolix {

// The error box's text: a full stop is added when the message does not
// already end in one (or in a character coded below it).
QString errorBoxText(const QString& message);

std::unique_ptr<QMessageBox> makeMessageBox(const QString& text, QWidget* parent);
std::unique_ptr<QMessageBox> makeErrorBox(const QString& message, QWidget* parent);

// Modal boxes; timers keep running while one is open.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void showMessage(const QString& text, QWidget* parent);
    virtual void showError(const QString& message, QWidget* parent);
    // A dialog's report of what its own button did, over that dialog.
    virtual void showWarning(const QString& text, QWidget* parent);
    virtual void showInformation(const QString& text, QWidget* parent);
    // Closes every box still open, as if its OK was pressed: the window is
    // going and its boxes with it.
    virtual void closeOpenBoxes();

private:
    void run(QMessageBox& box);

    std::vector<QMessageBox*> open_;
};

}  // namespace pravolix
