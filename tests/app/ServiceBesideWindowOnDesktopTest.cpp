// The window on a PC where pravolixd runs: the real window on a desktop, a
// real pravolixd over the same simulated monitor, a real SMTP server and a
// real mosquitto for what the window must not send itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <pwd.h>

#include "D2xxLibrary.h"
#include "DesktopTestSupport.h"
#include "ListBox.h"
#include "MainForm.h"
#include "MosquittoBroker.h"
#include "PythonSmtpServer.h"
#include "ServiceProcess.h"
#include "StationDays.h"
#include "TempDir.h"
#include "TestSubscriber.h"
#include "WarningMailer.h"
#include "WindowExposed.h"

namespace pravolix::test {
namespace {

using namespace std::chrono_literals;
using service::test::ServiceProcess;

QString status(const TMainForm& form) { return form.controls().sb1->currentMessage(); }

bool statusHolds(const TMainForm& form, const char* text, int waitMs) {
    return QTest::qWaitFor([&] { return status(form).contains(QString::fromUtf8(text)); }, waitMs);
}

// One simulated monitor whose value the test writes, watched by a real
// pravolixd (Interval 100, no e-mail, no broker) on a socket in the test's
// folder; the window's settings name that socket, and turn on its own
// warning e-mail and publishing, which an attached station must not use.
class WindowBesideService : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(valueFile(), "40\n");
        writeFile(dir_.file("sim.conf"), "[device]\ndescription = PRAVOLIX VM\nserial = PV000001\n"
                                         "scenario = file\nvalue = 40\nvalue_file = " +
                                             valueFile() + "\n" + troubles());
        // The window's own look at the monitors reads the same devices.
        setenv("PRAVOLIX_SIM_CONFIG", dir_.file("sim.conf").c_str(), 1);
        startService();
    }

    void startService() {
        ServiceProcess::Options options = service::test::run(
            "", "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=100\n[Service]\nSocket=" +
                    socket() + "\n");
        options.simConfigPath = dir_.file("sim.conf");
        service_ = std::make_unique<ServiceProcess>(options);
        ASSERT_TRUE(service_->notify().waitFor("READY=1", 10s)) << service_->journal();
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(socket()); }, 5000))
            << service_->journal();
    }

    std::unique_ptr<TMainForm> showWindow(const std::string& socketPath) {
        writeFile(dir_.file("Pravolix.INI"),
                  "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=100\nUseEM=1\n"
                  "EMAdd=alarm@lab.example\n[Mail]\nEMHost=127.0.0.1\nEMPort=" +
                      std::to_string(smtp_.port()) +
                      "\nEMUser=pump@lab.example\nEMFrom=monitor@lab.example\n"
                      "[MQTT]\nUseMQ=1\nMQHost=127.0.0.1\nMQPort=" +
                      std::to_string(broker_.port()) +
                      "\nMQStation=Window\nMQPrefix=plant\n[Service]\nSocket=" + socketPath +
                      "\n");
        MainFormEnvironment env;
        env.d2xx = d2xx::loadPlatformLibrary();
        env.iniPath = dir_.file("Pravolix.INI");
        env.logDirectory = dir_.path();
        env.makeWarningSender = [this](const SettingsStore& store) {
            return std::make_unique<WarningMailer>(store, passwords_);
        };
        env.makeMqttPart = PlantNetworkLink::fromModule(QStringLiteral(PRAVOLIX_MQTT_PART_FILE));
        env.makeTrendPart = TrendLauncher::fromModule(QStringLiteral(PRAVOLIX_TREND_PART_FILE));
        auto form = std::make_unique<TMainForm>(std::move(env));
        form->show();
        EXPECT_TRUE(waitUntilExposed(form.get()));
        return form;
    }

    // What goes wrong with the monitor, in the simulator's words.
    virtual std::string troubles() const { return {}; }

    std::string socket() const { return dir_.file("pravolixd.sock"); }
    std::string valueFile() const { return dir_.file("value"); }

    TempDir dir_;
    mail::test::PythonSmtpServer smtp_{"pump@lab.example", "s3cret"};
    mail::PasswordStore passwords_{QStringLiteral("Pravolix-test")};
    mqtt::test::MosquittoBroker broker_;
    mqtt::test::TestSubscriber subscriber_{broker_.port()};
    std::unique_ptr<ServiceProcess> service_;
};

// The window's user holds every place one user may (a script that leaks its
// connections): the window says the service is busy, opens no monitor of
// its own, and attaches once a place is free.
TEST_F(WindowBesideService, WhenItsUserHoldsAllTheirPlacesTheWindowSaysBusyAndAttachesOnceOneIsFree) {
    std::vector<int> leak;
    for (int i = 0; i < 16; ++i) {
        leak.push_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket().c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(::connect(leak.back(), reinterpret_cast<const sockaddr*>(&address),
                            sizeof(address)),
                  0);
    }
    QTest::qWait(500);  // each taken in by the service
    auto form = showWindow(socket());
    ASSERT_TRUE(statusHolds(*form, "The station service is busy: it serves 16 viewers, 16 of them "
                                   "for ", 5000))
        << status(*form).toStdString() << "\n" << service_->journal();
    EXPECT_EQ(form->service().reach(), ServiceHold::Reach::Busy);
    EXPECT_EQ(form->control().state(), MonitorState::NotConnected);
    QTest::qWait(1000);
    EXPECT_EQ(form->control().state(), MonitorState::NotConnected) << "the window opened the monitor";

    ::close(leak.back());
    leak.pop_back();
    QElapsedTimer sinceFree;
    sinceFree.start();
    ASSERT_TRUE(statusHolds(*form, "watched by the station service; its log: ", 5000))
        << status(*form).toStdString();
    std::cout << "[ figures  ] attached " << sinceFree.elapsed() << " ms after a place was free\n";
    EXPECT_EQ(form->service().reach(), ServiceHold::Reach::Up);
    for (int fd : leak) ::close(fd);
}

TEST_F(WindowBesideService, AttachesShowsTheServicesReadingsStopsItsRequestsAndComesBack) {
    passwords_.save("s3cret");
    // The service has watched for a while before the window comes.
    QTest::qWait(2000);
    const qint64 windowStart = QDateTime::currentMSecsSinceEpoch();
    auto form = showWindow(socket());
    const MainFormControls& c = form->controls();

    // Listed as the service's and attached at start, as a single monitor is connected.
    ASSERT_TRUE(statusHolds(*form, "watched by the station service; its log: ", 5000))
        << status(*form).toStdString() << ", " << c.lb1->count() << " listed, reach "
        << static_cast<int>(form->service().reach().value_or(ServiceHold::Reach(-1))) << "\n"
        << service_->journal();
    ASSERT_EQ(c.lb1->count(), 1);
    EXPECT_EQ(c.lb1->item(0)->text(),
              QStringLiteral("PRAVOLIX VM \u2014 watched by the station service"));
    EXPECT_EQ(c.lb2->item(0)->text(), QStringLiteral("PV000001"));
    EXPECT_TRUE(status(*form).contains(QString::fromStdString(service_->logs())))
        << status(*form).toStdString();
    EXPECT_EQ(c.BitBtn1->text(), QStringLiteral("Stop &Monitor"));
    EXPECT_EQ(c.sb1->toolTip(), status(*form));

    // The Trend holds what the service took before the window came, then goes on live.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const ReadingHistory& history = form->trend().liveHistory();
            return history.size() >= 15 && history.at(0).position < windowStart - 1500;
        },
        3000))
        << form->trend().liveHistory().size();

    // Each reading shown within 200 ms of the service taking it.
    std::vector<qint64> delays;
    int shownOther = 0;
    const auto counting = QObject::connect(
        &form->service(), &ServiceHold::readingTaken, form.get(), [&](const TakenReading& r) {
            delays.push_back(r.time.msecsTo(QDateTime::currentDateTime()));
            if (c.lbpHValue->text() != QString::fromLatin1(r.text)) ++shownOther;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delays.size() >= 30; }, 10000));
    QObject::disconnect(counting);
    std::sort(delays.begin(), delays.end());
    std::cout << "[ figures  ] reading to window: median " << delays[delays.size() / 2]
              << " ms, largest " << delays.back() << " ms over " << delays.size() << "\n";
    EXPECT_LE(delays.back(), 200);
    EXPECT_EQ(shownOther, 0);
    EXPECT_EQ(c.lbWarning->text(), QStringLiteral("Vacuum OK"));

    writeFile(valueFile(), "400\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.lbWarning->text() == "Vacuum Warning"; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.lbpHValue->text() == "400"; }, 2000));
    // For the screenshot: the Trend beside it, with what the service remembered.
    form->btnTrendClick();
    QTest::qWait(1500);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QStringLiteral("service-attached.png"));
    // Each reading once, in order: the live ones did not repeat the history.
    const ReadingHistory& history = form->trend().liveHistory();
    EXPECT_GT(history.size(), 50u);
    int outOfOrder = 0;
    for (std::size_t i = 1; i < history.size(); ++i)
        if (history.at(i).position <= history.at(i - 1).position) ++outOfOrder;
    EXPECT_EQ(outOfOrder, 0);

    // The window itself never opened the monitor, sent no e-mail and published nothing.
    EXPECT_EQ(form->control().state(), MonitorState::NotConnected);
    EXPECT_EQ(form->plantNetwork().part(), nullptr);
    EXPECT_EQ(smtp_.log().find("Vacuum level"), std::string::npos) << smtp_.log();
    EXPECT_TRUE(subscriber_.on("plant/Window/status").empty());
    EXPECT_TRUE(subscriber_.on("plant/Window/reading").empty());

    // Stop Monitor stops the service's requests, and its journal names the user.
    QTest::mouseClick(c.BitBtn1, Qt::LeftButton);
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    EXPECT_TRUE(service_->waitForJournal("PV000001: requests stopped by " + std::string(me->pw_name) +
                                             " (uid " + std::to_string(::geteuid()) + ")",
                                         2s))
        << service_->journal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.BitBtn1->text() == "&Monitor"; }, 2000));
    EXPECT_EQ(c.lbpHValue->text(), QStringLiteral("---"));
    // The status bar says stopped, in the service's words, with the last reading as old.
    const std::string stoppedWords = "Pravolix S/N PV000001 stopped by " + std::string(me->pw_name) +
                                     " (uid " + std::to_string(::geteuid()) + ") at ";
    EXPECT_TRUE(statusHolds(*form, stoppedWords.c_str(), 1000)) << status(*form).toStdString();
    EXPECT_TRUE(status(*form).contains(QStringLiteral(", last 400 mm Hg warning at ")))
        << status(*form).toStdString();
    QTest::mouseClick(c.BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(service_->waitForJournal("PV000001: requests started by", 2s)) << service_->journal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.lbpHValue->text() == "400"; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !status(*form).contains("stopped by"); }, 1000))
        << status(*form).toStdString();

    // A stopped service is told within 2 s, and the window attaches again once it is back.
    service_->signal(SIGTERM);
    QElapsedTimer told;
    told.start();
    ASSERT_TRUE(statusHolds(*form, "The station service stopped; attaching again when it is back",
                            2000));
    std::cout << "[ figures  ] service stopped told after " << told.elapsed() << " ms\n";
    EXPECT_EQ(c.lbWarning->text(), QStringLiteral("Service Stopped"));
    ASSERT_TRUE(service_->waitForExit(5s));
    writeFile(valueFile(), "40\n");
    startService();
    EXPECT_TRUE(statusHolds(*form, "watched by the station service; its log: ", 5000))
        << status(*form).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.lbWarning->text() == "Vacuum OK"; }, 5000))
        << c.lbWarning->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.lbpHValue->text() == "40"; }, 2000));
    EXPECT_EQ(form->control().state(), MonitorState::NotConnected);
    form->close();
}

// The attached window's Trend asks the service for its station's days: the
// history dialog offers the service first, lists its station, and today's
// days arrive over the socket without the window reaching the service's LogDir.
TEST_F(WindowBesideService, TheAttachedTrendOpensTheServicesDaysThroughItsHistoryDialog) {
    auto form = showWindow(socket());
    ASSERT_TRUE(statusHolds(*form, "watched by the station service; its log: ", 5000))
        << status(*form).toStdString() << "\n" << service_->journal();
    // A few seconds of readings in the service's log of today.
    QTest::qWait(2000);
    form->btnTrendClick();
    QWidget* trend = form->trend().part()->widget();
    ASSERT_TRUE(waitUntilExposed(trend));

    bool serviceChosen = false;
    bool folderEditable = true;
    QStringList serials;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != "HistoryDialog" || !dialog->isVisible()) return;
        driver.stop();
        auto* serial = dialog->findChild<QComboBox*>("cbSerial");
        const bool listed = QTest::qWaitFor([&] { return serial->count() > 0; }, 10000);
        serviceChosen = dialog->findChild<QRadioButton*>("rbService")->isChecked();
        folderEditable = dialog->findChild<QLineEdit*>("leFolder")->isEnabled();
        for (int i = 0; i < serial->count(); ++i) serials << serial->itemData(i).toString();
        QTest::mouseClick(dialog->findChild<QRadioButton*>("rbToday"), Qt::LeftButton, {},
                          QPoint(8, 8));
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        if (!listed || !QTest::qWaitFor([&] { return ok->isEnabled(); }, 5000)) {
            QMetaObject::invokeMethod(dialog, "reject");
            return;
        }
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    driver.start(50);
    QTest::mouseClick(trend->findChild<QPushButton*>("btnOpenHistory"), Qt::LeftButton);
    EXPECT_TRUE(serviceChosen);
    EXPECT_FALSE(folderEditable);
    EXPECT_EQ(serials, QStringList({"PV000001"}));
    // "history <today>: N readings" once the service's days are shown.
    auto* source = trend->findChild<QLabel*>("lbSource");
    ASSERT_TRUE(QTest::qWaitFor([&] { return source->text().startsWith("history "); }, 20000))
        << source->text().toStdString();
    const QString shown = source->text();
    EXPECT_TRUE(shown.contains(QDate::currentDate().toString(Qt::ISODate))) << shown.toStdString();
    const qsizetype count = shown.section(QStringLiteral(": "), 1).section(' ', 0, 0).toLongLong();
    // Today's whole records as the service read them; its folder, read later, holds as many or more.
    EXPECT_GT(count, 0) << shown.toStdString();
    const auto later = readStationDays(
        {service_->logs(), "PV000001", {QDate::currentDate(), QDate::currentDate()}, 100});
    ASSERT_TRUE(later);
    EXPECT_LE(static_cast<std::size_t>(count), later->history.size()) << shown.toStdString();
    form->close();
}

// With no viewer interface to reach (the window's settings name a socket
// where nothing listens), the window beside the service meets the conflict
// a user would: the monitor is listed but cannot be opened.
TEST_F(WindowBesideService, WithoutTheServiceInterfaceTheMonitorCannotBeOpened) {
    auto form = showWindow(dir_.file("nothing-here.sock"));
    const MainFormControls& c = form->controls();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.lb1->count() == 1; }, 5000));
    EXPECT_EQ(c.lb1->item(0)->text(), QStringLiteral("PRAVOLIX VM"));
    // The start's connect to the one monitor found it held.
    QTest::qWait(1500);
    EXPECT_EQ(form->control().state(), MonitorState::NotConnected);
    EXPECT_EQ(status(*form), QStringLiteral("Pravolix not connected"));
    EXPECT_EQ(c.lbpHValue->text(), QStringLiteral("---"));
    EXPECT_TRUE(service_->waitForJournal("PV000001: monitoring", 1s)) << service_->journal();
    EXPECT_EQ(service::test::countOf(service_->journal(), "cannot be opened"), 0u);
    form->close();
}

// The monitor goes quiet for 5 s after 30 readings (3 s make No Reply), and
// is pulled out for 3 s after 60: the window shows what the service sees.
class TroubledMonitorBesideService : public WindowBesideService {
    std::string troubles() const override {
        return "silent_after = 30\nsilent_seconds = 5\nunplug_after = 60\nunplug_seconds = 3\n";
    }
};

TEST_F(TroubledMonitorBesideService, NoReplyAndLostAreShownGreyedAndTheReadingsComeBack) {
    auto form = showWindow(socket());
    const MainFormControls& c = form->controls();
    ASSERT_TRUE(statusHolds(*form, "watched by the station service; its log: ", 5000));
    const auto valueColour = [&] { return c.lbpHValue->palette().color(QPalette::WindowText); };

    ASSERT_TRUE(QTest::qWaitFor([&] { return c.lbWarning->text() == "No Reply"; }, 10000))
        << c.lbWarning->text().toStdString() << " | " << status(*form).toStdString() << "\n"
        << service_->journal();
    EXPECT_TRUE(status(*form).endsWith(QStringLiteral("PV000001 not answering")))
        << status(*form).toStdString();
    EXPECT_EQ(valueColour(), QColor(128, 128, 128));
    EXPECT_EQ(c.lbpHValue->text(), QStringLiteral("40"));  // the last value stays, greyed

    ASSERT_TRUE(QTest::qWaitFor([&] { return c.lbWarning->text() == "Vacuum OK"; }, 5000));
    EXPECT_EQ(valueColour(), QColor(0, 0, 255));
    EXPECT_TRUE(statusHolds(*form, "watched by the station service; its log: ", 1000));

    ASSERT_TRUE(QTest::qWaitFor([&] { return c.lbWarning->text() == "Monitor Lost"; }, 10000));
    EXPECT_TRUE(status(*form).endsWith(QStringLiteral("PV000001 lost, looking for it")))
        << status(*form).toStdString();
    EXPECT_EQ(valueColour(), QColor(128, 128, 128));

    EXPECT_TRUE(QTest::qWaitFor([&] { return c.lbWarning->text() == "Vacuum OK"; }, 15000))
        << c.lbWarning->text().toStdString() << " | " << status(*form).toStdString();
    EXPECT_TRUE(statusHolds(*form, "watched by the station service; its log: ", 1000));
    EXPECT_EQ(form->control().state(), MonitorState::NotConnected);
    form->close();
}

}  // namespace
}  // namespace pravolix::test
