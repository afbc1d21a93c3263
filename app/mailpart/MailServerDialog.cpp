/*
 * Lets the user edit the mail server settings and try them out before saving. The constructor
 * fills the fields from the settings store; values() and passwordToUse() read them back, both for
 * saving in accept() and for the test e-mail. The stored password is never put in its field: an
 * empty field stands for the one already kept. A test runs as a BackgroundSend while the dialog
 * stays usable, and its outcome comes back through showTestOutcome().
 */
#include "MailServerDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "AddressRules.h"
#include "MessageBoxes.h"
#include "WarningMailer.h"

namespace pravolix {

namespace {

// Texts are single-byte.
QString toQt(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string fromQt(const QString& text) { return text.toLatin1().toStdString(); }

// The account and password travel as the UTF-8 bytes typed, as current
// servers expect; a single-byte form would turn "€" into "?".
std::string credentialFromQt(const QString& text) { return text.toUtf8().toStdString(); }

// In MailTls order; the error texts of the mail client name these labels.
const char* const kTlsLabels[] = {"STARTTLS when offered", "STARTTLS required",
                                  "Implicit TLS (port 465)", "Off"};

// The parent deletes the field. The object name lets it be found from outside with findChild().
QLineEdit* lineEdit(QWidget* parent, const char* name, const std::string& text) {
    auto* edit = new QLineEdit(toQt(text), parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

}  // namespace

// boxes_ takes a copy before guard_ moves the parameter away. Members are initialised in the order
// they are declared, so boxes_ has to be declared above guard_.
MailServerDialog::MailServerDialog(WarningRecipient to, const SettingsStore& store,
                                   mail::PasswordStore& passwords,
                                   std::shared_ptr<MessageBoxes> boxes, QWidget* parent)
    : QDialog(parent),
      to_(std::move(to)),
      store_(store),
      passwords_(passwords),
      boxes_(boxes),
      guard_(std::move(boxes), this) {
    setWindowTitle(QStringLiteral("Mail server settings"));
    const MailServerSettings mail = store_.loadMailServer();
    // Comes before showPasswordNotice() further down, which asks the password store for its state.
    passwords_.load();

    edEMHost_ = lineEdit(this, "edEMHost", mail.EMHost);
    edEMPort_ = new QSpinBox(this);
    edEMPort_->setObjectName(QStringLiteral("edEMPort"));
    edEMPort_->setRange(1, 65535);
    edEMPort_->setValue(mail.EMPort);
    edEMUser_ = lineEdit(this, "edEMUser", {});
    // The user name is kept as UTF-8, so it is set with fromStdString(); lineEdit() would read
    // each byte as a Latin-1 character and show "ü" as two.
    edEMUser_->setText(QString::fromStdString(mail.EMUser));
    edEMPassword_ = lineEdit(this, "edEMPassword", {});
    edEMPassword_->setEchoMode(QLineEdit::Password);
    // Tells the user that a blank field keeps the present password.
    edEMPassword_->setPlaceholderText(QStringLiteral("unchanged"));
    edEMFrom_ = lineEdit(this, "edEMFrom", mail.EMFrom);
    cbEMTls_ = new QComboBox(this);
    cbEMTls_->setObjectName(QStringLiteral("cbEMTls"));
    for (const char* label : kTlsLabels) cbEMTls_->addItem(QLatin1String(label));
    // Index and enum value are the same number, so the labels must keep the order of MailTls;
    // values() casts the index back.
    cbEMTls_->setCurrentIndex(static_cast<int>(mail.EMTls));

    lbPasswordNotice_ = new QLabel(this);
    lbPasswordNotice_->setObjectName(QStringLiteral("lbPasswordNotice"));
    lbPasswordNotice_->setWordWrap(true);
    showPasswordNotice();

    btnTestMail_ = new QPushButton(this);
    btnTestMail_->setObjectName(QStringLiteral("btnTestMail"));
    showTestMailIdle(true);
    connect(btnTestMail_, &QPushButton::clicked, this, &MailServerDialog::testMailClicked);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &MailServerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MailServerDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("SMTP server:"), edEMHost_);
    form->addRow(QStringLiteral("Port:"), edEMPort_);
    form->addRow(QStringLiteral("User name:"), edEMUser_);
    form->addRow(QStringLiteral("Password:"), edEMPassword_);
    form->addRow(QStringLiteral("Sender address:"), edEMFrom_);
    form->addRow(QStringLiteral("TLS:"), cbEMTls_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lbPasswordNotice_);
    layout->addWidget(btnTestMail_);
    layout->addWidget(buttons);
}

// Reads the fields as they stand, saved or not. Server and sender become Latin-1, the user name
// UTF-8, matching how the constructor decodes them.
MailServerSettings MailServerDialog::values() const {
    MailServerSettings mail;
    mail.EMHost = fromQt(edEMHost_->text());
    // The spin box allows only 1 to 65535, so the cast to 16 bits loses nothing.
    mail.EMPort = static_cast<std::uint16_t>(edEMPort_->value());
    mail.EMUser = credentialFromQt(edEMUser_->text());
    mail.EMFrom = fromQt(edEMFrom_->text());
    mail.EMTls = static_cast<MailTls>(cbEMTls_->currentIndex());
    return mail;
}

// A password typed but not yet saved comes first, so a test can try it before OK is pressed.
std::string MailServerDialog::passwordToUse() const {
    const std::string typed = credentialFromQt(edEMPassword_->text());
    return typed.empty() ? passwords_.password() : typed;
}

void MailServerDialog::showPasswordNotice() {
    lbPasswordNotice_->setText(toQt(passwords_.sessionOnlyNotice()));
    lbPasswordNotice_->setVisible(!passwords_.reachable());
}

void MailServerDialog::accept() {
    // The dialog runs its own event loop, which no error may cross; a failed
    // save is shown at once and the dialog stays open with what was typed.
    bool saved = false;
    // `saved` is set after the store call, so it stays false if that throws, and the code below
    // can tell the two cases apart.
    guard_.immediate([&] {
        store_.storeMailServer(values());
        saved = true;
    });
    if (!saved) return;
    // Reached only once the settings are stored, so a failed save leaves the typed password in its
    // field. An empty field leaves the stored password as it is.
    if (!edEMPassword_->text().isEmpty()) {
        passwords_.save(credentialFromQt(edEMPassword_->text()));
        edEMPassword_->clear();
        showPasswordNotice();
    }
    QDialog::accept();
}

void MailServerDialog::showTestMailIdle(bool idle) {
    btnTestMail_->setText(idle ? QStringLiteral("Send test e-mail")
                               : QStringLiteral("Cancel test e-mail"));
}

// One button both starts and cancels: while a test is running a click abandons it, otherwise it
// sends a new one.
void MailServerDialog::testMailClicked() {
    if (testSend_ && testSend_->running()) {
        testSend_->abandon();
        // Set back at once here, without waiting for an outcome to do it.
        showTestMailIdle(true);
        return;
    }
    sendTestMail();
}

void MailServerDialog::sendTestMail() {
    const MailServerSettings mail = values();
    // Checked before anything is sent, so an unusable recipient is reported without contacting the
    // server.
    if (!mail::addressUsable(to_.address)) {
        boxes_->showWarning(QStringLiteral("No test e-mail sent: the recipient address \"%1\" "
                                           "needs an \"@\" and a \".\".")
                                .arg(toQt(to_.address)),
                            this);
        return;
    }
    // Uses what is in the fields now, and saves none of it. Assigning the new send destroys the
    // previous one. The callback holds a bare pointer to this dialog.
    testSend_ = std::make_unique<mail::BackgroundSend>(
        WarningMailer::smtpServer(mail, passwordToUse()),
        WarningMailer::warningMessage(to_, mail, "Test message"),
        [this](const mail::BackgroundSend::Outcome& outcome) { showTestOutcome(outcome); });
    showTestMailIdle(false);
}

void MailServerDialog::showTestOutcome(const mail::BackgroundSend::Outcome& outcome) {
    showTestMailIdle(true);
    // An outcome with a value carries the error text, in UTF-8; an empty one means success.
    if (outcome) {
        // The button's whole job is to report the server's answer, so the
        // error is shown here rather than in the window's error box.
        boxes_->showWarning(
            QStringLiteral("The test e-mail was not sent:\n%1").arg(QString::fromUtf8(*outcome)),
            this);
        return;
    }
    boxes_->showInformation(
        QStringLiteral("The mail server accepted the test e-mail to %1.").arg(toQt(to_.address)),
        this);
}

}  // namespace pravolix
