/*
 * Works the mail server dialog the way a user does, by setting its fields and clicking its
 * buttons, then checks what reached the settings file, the password store and an SMTP server on
 * the loopback address. The fixture holds the folder, settings, recipient and password that the
 * dialog is built on. Sends run in the background and report through Qt's event loop, so a test
 * has to keep that loop turning until the outcome or the message box arrives. The last test leaves
 * the dialog out and sends a warning from the same stored settings.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "AppConstants.h"
#include "MailServerDialog.h"
#include "PythonSmtpServer.h"
#include "RecordingBoxes.h"
#include "ScriptedSmtpServer.h"
#include "TempDir.h"
#include "WarningMailer.h"

namespace pravolix {
namespace {

using mail::test::ScriptedSmtpServer;
using Lines = std::vector<std::string>;

const Lines kAccepting{"220 ready",        "250-mail.lab.example\r\n250 STARTTLS",
                       "334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6",
                       "235 ok",           "250 ok",
                       "250 ok",           "250 ok",
                       "354 go",           "250 queued"};

// The test processes have no session bus, so passwords live in the store
// object for the run only; the file must never see them.
class MailSettingsUi : public testing::Test {
protected:
    // A known password that differs from those typed in the tests, so a later look at the store
    // tells whether it was replaced.
    MailSettingsUi() { passwords.save("stored-pw"); }

    // Looks below the dialog by widget type and object name, so the tests depend on those names
    // and not on the layout. A renamed control, or one of another type, fails with its name in the
    // message.
    template <typename T>
    T* control(QWidget& dialog, const char* name) {
        auto* found = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // User and sender differ, so a mix-up of login name and envelope sender would show. With TLS
    // off, the scripted plain-text replies are enough.
    static MailServerSettings serverAt(std::uint16_t port) {
        return {"127.0.0.1", port, "pump@lab.example", "monitor@lab.example", MailTls::Off};
    }

    test::TempDir dir;
    // Must stay below `dir`: members are built in the order of declaration, and the path comes
    // from the folder. Destruction runs the other way, so the folder outlives the store.
    SettingsStore store{dir.file("PRAVOLIX.INI")};
    // Handed over as a value: the dialog keeps no reference into its caller.
    WarningRecipient to{"Lab Alarm", "alarm@lab.example", "PX1234"};
    mail::PasswordStore passwords{QStringLiteral("Pravolix-test")};
};

TEST_F(MailSettingsUi, DialogShowsTheStoredValuesButNeverThePassword) {
    store.storeMailServer(
        {"mail.lab.example", 587, "pump@lab.example", "monitor@lab.example", MailTls::Required});
    MailServerDialog dialog(to, store, passwords);
    EXPECT_EQ(dialog.windowTitle(), "Mail server settings");
    EXPECT_EQ(control<QLineEdit>(dialog, "edEMHost")->text(), "mail.lab.example");
    EXPECT_EQ(control<QSpinBox>(dialog, "edEMPort")->value(), 587);
    EXPECT_EQ(control<QLineEdit>(dialog, "edEMUser")->text(), "pump@lab.example");
    EXPECT_EQ(control<QLineEdit>(dialog, "edEMFrom")->text(), "monitor@lab.example");
    EXPECT_EQ(control<QComboBox>(dialog, "cbEMTls")->currentText(), "STARTTLS required");
    auto* password = control<QLineEdit>(dialog, "edEMPassword");
    EXPECT_EQ(password->text(), "");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->placeholderText(), "unchanged");
    // Goes through the whole widget tree instead of a list of names, so a field added later is
    // covered too.
    for (const auto* edit : dialog.findChildren<QLineEdit*>())
        EXPECT_FALSE(edit->text().contains("stored-pw")) << edit->objectName().toStdString();
    for (const auto* label : dialog.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("stored-pw")) << label->objectName().toStdString();
    auto* notice = control<QLabel>(dialog, "lbPasswordNotice");
    // The dialog is never shown here, so isVisible() would be false for every control; isHidden()
    // tells whether the notice itself was hidden.
    EXPECT_FALSE(notice->isHidden());
    EXPECT_TRUE(notice->text().contains("kept for this run only"));
}

TEST_F(MailSettingsUi, OkStoresTheValuesAndOnlyATypedPasswordReplacesTheStoredOne) {
    {
        // The password field stays empty in this first round, which must leave the stored password
        // as it is. The block ends the dialog before the settings are read back, so the values
        // checked below come from the store.
        MailServerDialog dialog(to, store, passwords);
        control<QLineEdit>(dialog, "edEMHost")->setText("smtp.example.org");
        control<QSpinBox>(dialog, "edEMPort")->setValue(465);
        control<QLineEdit>(dialog, "edEMUser")->setText("vac@example.org");
        control<QLineEdit>(dialog, "edEMFrom")->setText("vac@example.org");
        control<QComboBox>(dialog, "cbEMTls")->setCurrentText("Implicit TLS (port 465)");
        control<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const MailServerSettings stored = store.loadMailServer();
    EXPECT_EQ(stored.EMHost, "smtp.example.org");
    EXPECT_EQ(stored.EMPort, 465);
    EXPECT_EQ(stored.EMUser, "vac@example.org");
    EXPECT_EQ(stored.EMFrom, "vac@example.org");
    EXPECT_EQ(stored.EMTls, MailTls::Implicit);
    EXPECT_EQ(passwords.password(), "stored-pw");

    MailServerDialog dialog(to, store, passwords);
    control<QLineEdit>(dialog, "edEMPassword")->setText("new-pw");
    control<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(passwords.password(), "new-pw");
    // "pw" is the common end of "stored-pw" and "new-pw" and occurs in none of the other values
    // entered, so one search covers both passwords.
    EXPECT_EQ(test::readFile(store.iniPath()).find("pw"), std::string::npos);
}

// Clicks the button and returns the text of the message box it opens, at
// once or once its work in the background has ended. Every box bears the
// program's caption.
QString clickAndReadBox(QAbstractButton* button) {
    QString text;
    // The timer has to run before the click. A box opened directly by the click keeps click() from
    // returning until it is closed, and only a timer firing in the box's own event loop can do
    // that.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The cast gives null when no modal widget is up or when it is not a message box; the next
        // tick then looks again.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(box->windowTitle(), QLatin1String(kProgramTitle));
            text = box->text();
            box->accept();
        }
    });
    poll.start();
    button->click();
    // Serves the box that comes after click() has returned. If none comes in ten seconds, the
    // empty text goes back and the caller's comparison fails as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 10000)) << "no box came";
    return text;
}

TEST_F(MailSettingsUi, FailedSaveIsShownAndTheDialogStaysOpen) {
    SettingsStore unwritable{test::unwritableFolder() + "/PRAVOLIX.INI"};
    MailServerDialog dialog(to, unwritable, passwords);
    control<QLineEdit>(dialog, "edEMPassword")->setText("typed-pw");
    const QString shown = clickAndReadBox(
        control<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok));
    EXPECT_EQ(shown.toStdString(), "Unable to write to " + unwritable.iniPath() + ".");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // After a failed write the typed password must still be in the field for another try, and the
    // stored one must be untouched: the two may not be saved half.
    EXPECT_EQ(control<QLineEdit>(dialog, "edEMPassword")->text().toStdString(), "typed-pw");
    EXPECT_EQ(passwords.password(), "stored-pw");
}

// The dialog's boxes go through the seam it is given, as the window's do.
TEST_F(MailSettingsUi, BoxesGoThroughTheGivenSeam) {
    // Changed before the dialog is built, since the dialog keeps its own copy. The address lacks
    // both "@" and ".", so the test e-mail is refused without a server.
    to.address = "alarm-at-lab";
    SettingsStore unwritable{test::unwritableFolder() + "/PRAVOLIX.INI"};
    auto boxes = std::make_shared<test::RecordingBoxes>();
    MailServerDialog dialog(to, unwritable, passwords, boxes);
    control<QPushButton>(dialog, "btnTestMail")->click();
    control<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(boxes->warnings,
              std::vector<std::string>{"No test e-mail sent: the recipient address "
                                       "\"alarm-at-lab\" needs an \"@\" and a \".\"."});
    // No final period here, while the box on screen in the test above ends with one: the seam
    // receives the bare text.
    EXPECT_EQ(boxes->errors,
              std::vector<std::string>{"Unable to write to " + unwritable.iniPath()});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(MailSettingsUi, TestButtonSendsWithTheDialogsCurrentValuesAndReportsTheOutcome) {
    struct Case {
        Lines replies;
        QString expectedBox;
    };
    for (const Case& c :
         {Case{kAccepting, "The mail server accepted the test e-mail to alarm@lab.example."},
          Case{{"220 ready", "250 ok", "334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6",
                "535 5.7.8 typed-pw is wrong"},
               "The test e-mail was not sent:\n5.7.8 ******** is wrong"}}) {
        ScriptedSmtpServer server(c.replies);
        // Port 1 is deliberately not the server's. The send can reach the server only if the port
        // is taken from the field and not from the stored settings.
        store.storeMailServer(serverAt(1));
        WarningRecipient caller = to;
        MailServerDialog dialog(caller, store, passwords);
        // What the caller holds may change or go while the dialog stands.
        caller = {"Other", "other@lab.example", "PX9999"};
        control<QLineEdit>(dialog, "edEMHost")->setText("127.0.0.1");
        control<QSpinBox>(dialog, "edEMPort")->setValue(server.port());
        control<QLineEdit>(dialog, "edEMPassword")->setText("typed-pw");
        control<QComboBox>(dialog, "cbEMTls")->setCurrentText("Off");
        EXPECT_EQ(clickAndReadBox(control<QPushButton>(dialog, "btnTestMail")), c.expectedBox);
        const Lines& received = server.received();
        ASSERT_GE(received.size(), 4u);
        EXPECT_EQ(received[3], "dHlwZWQtcHc=");  // base64 of typed-pw
        // Trying out a password must not save it; that is left to OK.
        EXPECT_EQ(passwords.password(), "stored-pw");
        if (received.size() < 7u) continue;
        EXPECT_EQ(received[6], "RCPT TO:<alarm@lab.example>");
        EXPECT_NE(server.message().find("\"Pravolix S/N: PX1234\""), std::string::npos)
            << server.message();
        EXPECT_NE(server.message().find("\r\n\r\nTest message\r\n"), std::string::npos);
    }
}

// Letters outside Latin-1 used to become "?" on their way to the server.
TEST_F(MailSettingsUi, CredentialsOutsideLatin1ReachARealServerAsTyped) {
    // The ü exists in Latin-1 but the euro sign does not, and the password mixes both kinds as
    // well, so a conversion through Latin-1 would lose letters in each.
    const std::string user = "p\u00FCmp\u20AC@lab.example";  // UTF-8 of "pümp€@lab.example"
    const std::string password = "p\u00E4ssw\u00F6rd\u20AC\u011F";
    mail::test::PythonSmtpServer server(user, password);
    store.storeMailServer(serverAt(server.port()));
    MailServerDialog dialog(to, store, passwords);
    control<QLineEdit>(dialog, "edEMUser")->setText(QString::fromStdString(user));
    control<QLineEdit>(dialog, "edEMPassword")->setText(QString::fromStdString(password));
    EXPECT_EQ(clickAndReadBox(control<QPushButton>(dialog, "btnTestMail")),
              "The mail server accepted the test e-mail to alarm@lab.example.");
    // The log shows the login name in readable form, so this compares the letters that arrived and
    // not just their encoding.
    EXPECT_NE(server.log().find("> AUTH LOGIN " + user + "\n"), std::string::npos) << server.log();

    control<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(passwords.password(), password);
    EXPECT_EQ(store.loadMailServer().EMUser, user);
    // A second dialog on the same store shows that the name also survives the way through the
    // settings file and back into the field.
    MailServerDialog reopened(to, store, passwords);
    EXPECT_EQ(control<QLineEdit>(reopened, "edEMUser")->text().toStdString(), user);
}

TEST_F(MailSettingsUi, TestEmailToASilentServerLeavesTheDialogResponsiveAndCanBeCancelled) {
    ScriptedSmtpServer silent({ScriptedSmtpServer::kSilent});
    store.storeMailServer(serverAt(silent.port()));
    MailServerDialog dialog(to, store, passwords);
    dialog.show();
    auto* button = control<QPushButton>(dialog, "btnTestMail");
    button->click();
    EXPECT_EQ(button->text(), "Cancel test e-mail");
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    QTest::qWait(1000);
    // A free event loop gives about 20 ticks in 1000 ms at 50 ms each. Asking for 10 leaves room
    // for a slow machine, yet a blocked thread would fall short.
    EXPECT_GE(ticks, 10) << "the dialog's thread went on while the server kept silent";

    QElapsedTimer sinceCancel;
    sinceCancel.start();
    button->click();
    EXPECT_EQ(button->text(), "Send test e-mail");
    EXPECT_TRUE(silent.received().empty());
    // Read after received(), so the time that call takes counts towards the limit too.
    EXPECT_LT(sinceCancel.elapsed(), 1000) << "the server saw the connection end";
    // Gives a late outcome time to open its box before the check that none is there.
    QTest::qWait(200);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a cancelled send reports nothing";
}

TEST_F(MailSettingsUi, WarningMailerSendsWithTheStoredSettingsPasswordAndSerial) {
    ScriptedSmtpServer server(kAccepting);
    store.storeMailServer(serverAt(server.port()));
    WarningMailer mailer(store, passwords);
    // The outer optional tells whether the callback has run, the inner one holds the error. An
    // engaged outer with an empty inner, as expected below, means the mail was sent.
    std::optional<std::optional<std::string>> outcome;
    mailer.SendEmail(to, "Vacuum Warning. Vacuum level = 512 mm Hg",
                     [&](const std::optional<std::string>& error) { outcome = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
    EXPECT_EQ(*outcome, std::nullopt);
    const Lines& received = server.received();
    // Stops the test here if the count is off, because the lines below are picked by index.
    ASSERT_EQ(received.size(), 10u);
    EXPECT_EQ(received[1], "AUTH LOGIN");    // TLS off: no STARTTLS although offered
    EXPECT_EQ(received[3], "c3RvcmVkLXB3");  // base64 of stored-pw
    EXPECT_EQ(received[5], "MAIL FROM:<monitor@lab.example>");
    EXPECT_EQ(received[6], "RCPT TO:<alarm@lab.example>");
    const std::string& message = server.message();
    // rfind with position 0 matches only at the very start, so From has to be the first header.
    EXPECT_EQ(message.rfind("From: \"Pravolix S/N: PX1234\" <monitor@lab.example>\r\n", 0), 0u);
    EXPECT_NE(message.find("\r\nTo: \"Lab Alarm\" <alarm@lab.example>\r\n"), std::string::npos);
    EXPECT_NE(message.find("\r\n\r\nVacuum Warning. Vacuum level = 512 mm Hg\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace pravolix
