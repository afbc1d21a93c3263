// pravolixd: every Pravolix monitor on this PC watched without a screen,
// under systemd (Type=notify). QtCore and QtNetwork only.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "AppConstants.h"
#include "D2xxLibrary.h"
#include "Journal.h"
#include "KernelSerialDriver.h"
#include "MonitorPort.h"
#include "ProgramEnd.h"
#include "Service.h"
#include "SettingsStore.h"
#include "SignalPipe.h"
#include "SystemdNotify.h"

namespace {

using namespace pravolix;
using namespace pravolix::service;

// sysexits' EX_CONFIG, which systemd reads as "not configured".
constexpr int kBadSettingsStatus = 78;

int listMonitors(const d2xx::Functions& functions) {
    D2XXUnit unit(functions);
    MonitorPort port(unit);
    const auto monitors = port.ListMonitors();
    for (const MonitorEntry& monitor : monitors)
        std::printf("%s\t%s\n", monitor.serial.c_str(), monitor.description.c_str());
    if (monitors.empty()) std::printf("No Pravolix monitor found\n");
    return 0;
}

int run(QCoreApplication& application, const QCommandLineParser& options,
        const d2xx::Functions& functions) {
    const QString path = options.isSet(QStringLiteral("config"))
                             ? options.value(QStringLiteral("config"))
                             : QString::fromLatin1(kDefaultConfigPath);
    Service::Options serviceOptions;
    serviceOptions.d2xx = functions;
    Service service(loadServiceConfig(path.toStdString()), std::move(serviceOptions));
    SignalPipe signalPipe([&](int number) {
        if (number == SIGHUP) {
            service.reload();
            return;
        }
        notifyStopping();
        journal(Priority::Info, QStringLiteral("Stopping"));
        ProgramEnd::begin();
        const bool ended = service.stop(ProgramEnd::left());
        journal(Priority::Info, ended ? QStringLiteral("Stopped")
                                      : QStringLiteral("Stopped, a monitoring thread still hangs"));
        application.exit(ended ? 0 : 1);
    });
    signalPipe.watch({SIGTERM, SIGINT, SIGHUP});
    journal(
        Priority::Info,
        QStringLiteral("pravolixd %1 starts with %2").arg(QString::fromLatin1(AppVersion), path));
    service.start();
    // A thread let go (a hung device call, a mail server that never answers)
    // must not meet the process's own end.
    return ProgramEnd::exitNow(application.exec());
}

}  // namespace

int main(int argc, char** argv) {
    // Qt's own event loop instead of glib's, on every thread: nothing here
    // needs glib's, and each of the many small wake-ups (the monitors' ticks)
    // costs less without it. Set before the first loop is made, not left to
    // the operator's environment.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pravolixd"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(AppVersion));
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Watches every Pravolix vacuum monitor on this PC, under systemd."));
    options.addHelpOption();
    options.addVersionOption();
    options.addOption({QStringLiteral("config"),
                       QStringLiteral("The settings file (default %1).")
                           .arg(QString::fromLatin1(kDefaultConfigPath)),
                       QStringLiteral("FILE")});
    options.addOption(
        {QStringLiteral("list"), QStringLiteral("Print the monitors found and exit.")});
    // Where the kernel's serial driver is looked for; tests give a tree of their own.
    QCommandLineOption devRoot(QStringLiteral("dev-root"), QString(), QStringLiteral("DIR"),
                               QStringLiteral("/dev"));
    QCommandLineOption sysRoot(QStringLiteral("sys-root"), QString(), QStringLiteral("DIR"),
                               QStringLiteral("/sys"));
    devRoot.setFlags(QCommandLineOption::HiddenFromHelp);
    sysRoot.setFlags(QCommandLineOption::HiddenFromHelp);
    options.addOption(devRoot);
    options.addOption(sysRoot);
    options.process(application);

    // The one guard: every error of the start ends here, as one journal line.
    try {
        d2xx::KernelSerialDriver kernel(options.value(devRoot).toStdString(),
                                        options.value(sysRoot).toStdString());
        const d2xx::Functions functions = d2xx::chooseFunctions(
            d2xx::loadPlatformLibrary(), kernel.functions(), kernel.holdsMonitor());
        if (options.isSet(QStringLiteral("list"))) return listMonitors(functions);
        return run(application, options, functions);
    } catch (const BadSetting& error) {
        journal(Priority::Err, QString::fromUtf8(error.what()));
        return kBadSettingsStatus;
    } catch (const std::exception& error) {
        journal(Priority::Err, QString::fromUtf8(error.what()));
        return EXIT_FAILURE;
    }
}
