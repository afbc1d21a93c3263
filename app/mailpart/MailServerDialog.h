#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "BackgroundSend.h"
#include "ErrorGuard.h"
#include "MessageBoxes.h"
#include "PasswordStore.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "WarningSender.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace pravolix {

// Edits the mail server settings of the installation. The password field
// opens empty: only a newly typed password replaces the stored one, so the
// stored password never reaches the screen. The test e-mail goes out in the
// background, to the recipient and for the monitor given with the call, as
// they stood when the dialog was opened; while it goes, its button cancels
// it. Its boxes go through `boxes`, as the window's do.
class MailServerDialog : public QDialog {
    Q_OBJECT
public:
    MailServerDialog(WarningRecipient to, const SettingsStore& store,
                     mail::PasswordStore& passwords,
                     std::shared_ptr<MessageBoxes> boxes = std::make_shared<MessageBoxes>(),
                     QWidget* parent = nullptr);

    // The values as they stand in the controls.
    MailServerSettings values() const;

    void accept() override;

private:
    void testMailClicked();
    void sendTestMail();
    void showTestOutcome(const mail::BackgroundSend::Outcome& outcome);
    void showTestMailIdle(bool idle);
    std::string passwordToUse() const;
    void showPasswordNotice();

    const WarningRecipient to_;
    const SettingsStore& store_;
    mail::PasswordStore& passwords_;

    QLineEdit* edEMHost_;
    QSpinBox* edEMPort_;
    QLineEdit* edEMUser_;
    QLineEdit* edEMPassword_;
    QLineEdit* edEMFrom_;
    QComboBox* cbEMTls_;
    QLabel* lbPasswordNotice_;
    QPushButton* btnTestMail_;
    std::shared_ptr<MessageBoxes> boxes_;
    ErrorGuard guard_;
    std::unique_ptr<mail::BackgroundSend> testSend_;
};

}  // namespace pravolix
