/*
 * Runs the real service process with a monitor on a pseudo terminal, with settings that change
 * under it and without its mail password, and judges it by its journal, status messages and log
 * files. The device test builds a small sysfs and /dev tree in a temporary folder and hands both
 * roots over on the command line, so plugging in and out is a change of files. The other tests use
 * a simulated monitor with a steady 742 and put the warning level above or below it to choose
 * whether a warning comes.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QDate>
#include <filesystem>
#include <thread>

#include "PtyMonitor.h"
#include "PythonSmtpServer.h"
#include "ServiceProcess.h"

namespace pravolix::service::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A bridge bound to the kernel's serial driver, as sysfs and /dev show it.
void plugIn(const std::string& root, const pravolix::test::PtyMonitor& monitor) {
    const fs::path usbDevice = root + "/sys/devices/usb1/1-1";
    // The port's folder lies two levels below the USB device, so the way from the tty's `device`
    // link up to idVendor, product and serial is the one sysfs has.
    const fs::path port = usbDevice / "1-1:1.0" / "ttyUSB0";
    fs::create_directories(port);
    pravolix::test::writeFile((usbDevice / "idVendor").string(), "0403\n");
    pravolix::test::writeFile((usbDevice / "product").string(), "PRAVOLIX VM-1\n");
    pravolix::test::writeFile((usbDevice / "serial").string(), "PV000010\n");
    fs::create_directories(root + "/sys/class/tty/ttyUSB0");
    fs::create_symlink(port, root + "/sys/class/tty/ttyUSB0/device");
    fs::create_directories(root + "/dev");
    // The link leads to the pseudo terminal of this very monitor, so a new monitor needs a new
    // link.
    fs::create_symlink(monitor.slavePath(), root + "/dev/ttyUSB0");
}

void unplug(const std::string& root, pravolix::test::PtyMonitor& monitor) {
    // Takes away the tty entry and the device link but leaves the folders under sys/devices.
    // plugIn can then run again: it accepts existing folders and rewrites the files, while
    // create_symlink would throw if an old link were still there.
    monitor.unplug();
    // remove_all does not follow the `device` link, so the port's folder behind it stays.
    fs::remove_all(root + "/sys/class/tty/ttyUSB0");
    fs::remove(root + "/dev/ttyUSB0");
}

TEST(ServiceDeviceTest, OnTheKernelDriverAnUnpluggedMonitorIsLostAndComesBack) {
    pravolix::test::TempDir tree;
    auto monitor = std::make_unique<pravolix::test::PtyMonitor>();
    plugIn(tree.path(), *monitor);
    auto options = run("", "[System]\nInterval=200\n[Config]\nDelay=0\nWLevel=800\n", 0ms,
                       {"--dev-root", tree.path() + "/dev", "--sys-root", tree.path() + "/sys"});
    // Takes LD_LIBRARY_PATH out of the service's environment, so the simulated library's folder is
    // not searched.
    options.useSim = false;
    ServiceProcess service(options);
    ASSERT_TRUE(service.notify().waitFor("READY=1", 5s)) << service.journal();
    EXPECT_TRUE(service.notify().waitFor("PV000010 742 mm Hg ok", 5s)) << service.journal();

    unplug(tree.path(), *monitor);
    EXPECT_TRUE(service.waitForJournal("<3>PV000010: monitor lost", 10s)) << service.journal();
    EXPECT_TRUE(service.notify().waitFor("PV000010 lost", 5s));
    // A new terminal with the same serial in the tree: the service must know the monitor by its
    // serial and go on with it as PV000010.
    monitor = std::make_unique<pravolix::test::PtyMonitor>();
    plugIn(tree.path(), *monitor);
    EXPECT_TRUE(service.waitForJournal("<5>PV000010: answering again", 10s)) << service.journal();
    EXPECT_TRUE(service.notify().waitFor("PV000010 742 mm Hg ok", 5s));
    service.signal(SIGTERM);
    EXPECT_TRUE(service.waitForExit(2s));
}

const std::string kSteady742 =
    "[device]\ndescription = PRAVOLIX VM\nserial = PV000001\nscenario = steady\nvalue = 742\n";

TEST(ServiceSettingsReloadTest, SighupReadsTheSettingsAgainWithoutClosingTheLog) {
    ServiceProcess service(
        run(kSteady742, "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=800\n"));
    ASSERT_TRUE(service.notify().waitFor("PV000001 742 mm Hg ok", 5s)) << service.journal();

    // A bad file is refused and the old settings stay.
    pravolix::test::writeFile(service.settingsPath(), "[Config]\nWLevel=high\n");
    // The level in force is still 800. Had the refused file changed it to something below 742, a
    // warning would follow within the next readings.
    service.signal(SIGHUP);
    EXPECT_TRUE(service.waitForJournal("<3>The settings were not read again", 5s))
        << service.journal();
    // About five readings at 100 ms.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(service.journal().find("vacuum warning"), std::string::npos) << service.journal();

    // This replaces the whole file, with the LogDir line that ServiceProcess had added, so the
    // line is written again to keep the same folder.
    pravolix::test::writeFile(service.settingsPath(),
                              "[System]\nInterval=100\n[Config]\n"
                              "Delay=0\nWLevel=700\n[Service]\nLogDir=" +
                                  service.logs() + "\n");
    // With the level at 700 the steady 742 now warns, which shows that the new settings reached
    // the running station.
    service.signal(SIGHUP);
    EXPECT_TRUE(
        service.waitForJournal("<4>PV000001: vacuum warning, 742 mm Hg above the "
                               "warning level 700",
                               5s))
        << service.journal();
    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForExit(2s));
    EXPECT_EQ(service.exitCode(), 0);
    const std::string day = QDate::currentDate().toString(QStringLiteral("yyMMdd")).toStdString();
    const std::string log =
        pravolix::test::readFile(service.logs() + "/PRAVOLIX_PV000001_" + day + ".txt");
    // The header stands once in the day's log, so reading the settings twice did not start the log
    // anew.
    EXPECT_EQ(countOf(log, "ORVANE PRAVOLIX LOG FILE"), 1u);
    EXPECT_GE(countOf(log, "\t742\r\n"), 10u);
}

TEST(ServiceMailTest, AMissingPasswordCredentialIsOneJournalLineAndNoMail) {
    // The server runs and knows this user, so the missing password is what keeps the mail back.
    // `run` leaves the credentials folder empty, and the service starts without
    // CREDENTIALS_DIRECTORY.
    mail::test::PythonSmtpServer server("pravolix", "secret");
    ServiceProcess service(run(kSteady742,
                               "[System]\nInterval=100\n[Config]\nDelay=0\nWLevel=100\nUseEM=1\n"
                               "EMName=Shift\nEMAdd=shift@example.com\n[Mail]\nEMHost=127.0.0.1\n"
                               "EMUser=pravolix\nEMFrom=pravolixd@example.com\nEMTls=off\nEMPort=" +
                                   std::to_string(server.port()) + "\n"));
    ASSERT_TRUE(service.waitForJournal("mail-password is missing", 5s)) << service.journal();
    // About fifteen more readings, each above the level of 100, which takes the failures past the
    // tenth.
    std::this_thread::sleep_for(1500ms);
    const std::string journal = service.journal();
    EXPECT_NE(journal.find("<4>PV000001: The credential mail-password is missing "
                           "(LoadCredential=mail-password:...); the e-mail was not sent (1 time)"),
              std::string::npos)
        << journal;
    // At every warning reading it fails again; the journal says so at the
    // 10th time, not at each.
    EXPECT_LE(countOf(journal, "mail-password is missing"), 2u) << journal;
    // The service did not even begin a message at the server.
    EXPECT_EQ(server.log().find("MAIL FROM"), std::string::npos) << server.log();
    service.signal(SIGTERM);
    EXPECT_TRUE(service.waitForExit(2s));
}

}  // namespace
}  // namespace pravolix::service::test
