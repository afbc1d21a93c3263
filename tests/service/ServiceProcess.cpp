#include "ServiceProcess.h"

#include <signal.h>

#include <QDir>
#include <QProcessEnvironment>
#include <thread>

namespace pravolix::service::test {

ServiceProcess::ServiceProcess(Options options) {
    QDir().mkpath(QString::fromStdString(logs()));
    pravolix::test::writeFile(folder_.file("sim.conf"), options.simConfig);
    std::string settings = options.settings;
    if (settings.find("LogDir") == std::string::npos)
        settings += "\n[Service]\nLogDir=" + logs() + "\n";
    pravolix::test::writeFile(settingsPath(), settings);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromStdString(notify_.path()));
    environment.insert(QStringLiteral("PRAVOLIX_SIM_CONFIG"),
                       QString::fromStdString(folder_.file("sim.conf")));
    if (options.useSim)
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(PRAVOLIX_SIM_DIR));
    else
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    environment.remove(QStringLiteral("CREDENTIALS_DIRECTORY"));
    if (!options.credentialsFolder.empty())
        environment.insert(QStringLiteral("CREDENTIALS_DIRECTORY"),
                           QString::fromStdString(options.credentialsFolder));
    environment.remove(QStringLiteral("WATCHDOG_USEC"));
    if (options.watchdog.count() > 0)
        environment.insert(QStringLiteral("WATCHDOG_USEC"),
                           QString::number(options.watchdog.count() * 1000));
    process_.setProcessEnvironment(environment);
    process_.setStandardErrorFile(QString::fromStdString(folder_.file("journal")));
    process_.setStandardOutputFile(QString::fromStdString(folder_.file("stdout")));
    // The shell hands its own process id on to the service, as systemd's WATCHDOG_PID.
    QStringList arguments{QStringLiteral("-c"),
                          QStringLiteral("WATCHDOG_PID=$$ exec \"$0\" \"$@\""),
                          QStringLiteral(PRAVOLIXD_PATH), QStringLiteral("--config"),
                          QString::fromStdString(settingsPath())};
    arguments += options.arguments;
    process_.start(QStringLiteral("/bin/sh"), arguments);
    process_.waitForStarted();
}

ServiceProcess::~ServiceProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

std::string ServiceProcess::journal() const {
    return pravolix::test::readFile(folder_.file("journal"));
}

bool ServiceProcess::waitForJournal(const std::string& text, std::chrono::milliseconds wait) const {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (journal().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void ServiceProcess::signal(int number) const {
    ::kill(static_cast<pid_t>(process_.processId()), number);
}

bool ServiceProcess::waitForExit(std::chrono::milliseconds wait) {
    return process_.waitForFinished(static_cast<int>(wait.count()));
}

ServiceProcess::Options run(std::string sim, std::string settings,
                            std::chrono::milliseconds watchdog, QStringList arguments) {
    ServiceProcess::Options options;
    options.simConfig = std::move(sim);
    options.settings = std::move(settings);
    options.watchdog = watchdog;
    options.arguments = std::move(arguments);
    return options;
}

std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

}  // namespace pravolix::service::test
