// The mail as the program gets it: from the module file, loaded on first need.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "FakeD2xx.h"
#include "MailPartLoader.h"
#include "MainForm.h"
#include "ProgramEnvironment.h"
#include "RecordingBoxes.h"
#include "ScriptedSmtpServer.h"
#include "TempDir.h"

namespace pravolix {
namespace {

using mail::test::ScriptedSmtpServer;

constexpr const char* kNotLoaded = "The mail part of Pravolix could not be loaded (";

// Types `password` into the mail server dialog once it is up and presses OK.
void typePasswordInTheDialog(QTimer& poll, const QString& password) {
    QObject::connect(&poll, &QTimer::timeout, [&poll, password] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        poll.stop();
        dialog->findChild<QLineEdit*>(QStringLiteral("edEMPassword"))->setText(password);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    poll.start(10);
}

TEST(MailPartModule, TheBuiltModuleSendsTheWarningThroughTheServer) {
    // No credential store answers here, whatever the machine has: without its
    // password no warning is sent, and each attempt says why; once a password
    // is typed in the module's dialog, the next one goes to the server.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pravolix-test-bus");
    test::TempDir dir;
    ScriptedSmtpServer server({"220 ready", "250 ok", "334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6",
                               "235 welcome", "250 ok", "250 ok", "250 ok", "354 go on",
                               "250 queued", "221 bye"});
    test::writeFile(dir.file("Pravolix.INI"),
                    "[Mail]\nEMHost=127.0.0.1\nEMPort=" + std::to_string(server.port()) +
                        "\nEMUser=pump@lab.example\nEMFrom=monitor@lab.example\nEMTls=auto\n");
    SettingsStore store(dir.file("Pravolix.INI"));
    Settings settings;
    settings.EMName = "Lab";
    settings.EMAdd = "alarm@lab.example";
    const std::string serial = "FT77";

    MailPartLoader loader(MailPartLoader::fromModule(QStringLiteral(PRAVOLIX_MAIL_PART_FILE)));
    auto sender = deferredWarningSender(loader, store);
    const WarningRecipient to{settings.EMName, settings.EMAdd, serial};
    std::optional<std::optional<std::string>> outcome;
    const auto keep = [&](const std::optional<std::string>& error) { outcome = error; };
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Raised at once once the store is known unreadable; while it is
        // still being read, the send's outcome says it.
        std::optional<std::optional<std::string>> failure;
        std::string text;
        try {
            sender->SendEmail(to, "Vacuum Warning. Vacuum level = 742 mm Hg",
                              [&](const std::optional<std::string>& error) { failure = error; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return failure.has_value(); }, 10000));
            ASSERT_TRUE(failure->has_value()) << "a send went out without its password";
            text = **failure;
        } catch (const std::runtime_error& error) {
            text = error.what();
        }
        EXPECT_NE(text.find("credential store"), std::string::npos) << text;
    }
    QTimer poll;
    typePasswordInTheDialog(poll, QStringLiteral("s3cret"));
    loader.part().editMailServer(nullptr, to, store, std::make_shared<MessageBoxes>());
    sender->SendEmail(to, "Vacuum Warning. Vacuum level = 743 mm Hg", keep);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
    EXPECT_EQ(*outcome, std::nullopt);
    const auto& received = server.received();
    EXPECT_NE(std::find(received.begin(), received.end(), "RCPT TO:<alarm@lab.example>"),
              received.end());
    EXPECT_NE(std::find(received.begin(), received.end(), "czNjcmV0"), received.end())
        << "base64 of the typed password";
    EXPECT_EQ(server.message().find("742"), std::string::npos) << server.message();
    EXPECT_NE(server.message().find("Vacuum level = 743 mm Hg"), std::string::npos)
        << server.message();
    EXPECT_NE(server.message().find("S/N: FT77"), std::string::npos) << server.message();
}

TEST(MailPartModule, AMissingModuleIsAnErrorAtEachNeedNeverACrash) {
    test::TempDir dir;
    MailPartLoader loader(MailPartLoader::fromModule(QString::fromStdString(dir.file("none.so"))));
    SettingsStore store(dir.file("Pravolix.INI"));
    auto sender = deferredWarningSender(loader, store);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            sender->SendEmail({}, "text", [](const std::optional<std::string>&) {});
            ADD_FAILURE() << "sent without a mail part";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).rfind(kNotLoaded, 0), 0u) << error.what();
        }
    }

    // With the warning e-mail on, the password read after show says it once
    // the window is up; the Mail server button says it again.
    test::writeFile(dir.file("Pravolix.INI"), "[Config]\nUseEM=1\n");
    test::FakeD2xx fake;
    auto boxes = std::make_shared<test::RecordingBoxes>();
    MainFormEnvironment env = programEnvironment(loader, QString());
    env.d2xx = fake.functions();
    env.iniPath = dir.file("Pravolix.INI");
    env.boxes = boxes;
    TMainForm form(std::move(env));
    form.show();
    readPasswordAfterShow(form, loader);
    EXPECT_TRUE(boxes->errors.empty()) << "nothing is loaded before the window is up";
    QTest::qWait(50);
    test::showDeferredBoxes();
    ASSERT_EQ(boxes->errors.size(), 1u);
    form.btnMailServerClick();
    test::showDeferredBoxes();
    ASSERT_EQ(boxes->errors.size(), 2u);
    for (const std::string& error : boxes->errors)
        EXPECT_EQ(error.rfind(kNotLoaded, 0), 0u) << error;
}

}  // namespace
}  // namespace pravolix
