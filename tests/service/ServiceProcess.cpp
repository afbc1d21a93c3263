/*
 * Starts the service as a child process in a temporary folder and lets a test watch it through
 * files and signals. The constructor completes the settings text, sets the environment and builds
 * a shell command that ends by replacing the shell with the service, so pid() and signal() reach
 * the service itself. From then on the journal is a file that is read afresh at each look. The
 * free functions put together the usual options and count texts in what was read.
 */
#include "ServiceProcess.h"

#include <signal.h>

#include <QDir>
#include <fstream>
#include <string>
#include <thread>

namespace pravolix::service::test {

namespace {

// `value` when `set`; otherwise the name leaves the service's environment.
std::optional<std::string> onlyIf(bool set, std::string value) {
    if (!set) return std::nullopt;
    return value;
}

}  // namespace

ServiceProcess::ServiceProcess(Options options) {
    QDir().mkpath(QString::fromStdString(logs()));
    simConfigPath_ = options.simConfigPath;
    if (simConfigPath_.empty()) {
        simConfigPath_ = folder_.file("sim.conf");
        pravolix::test::writeFile(simConfigPath_, options.simConfig);
    }
    std::string settings = options.settings;
    // The logs and the viewers' socket in the test's own folder, so services run side by side.
    std::string own;
    // The words are looked for anywhere in the text, so a test that names LogDir or Socket itself
    // keeps its own line.
    if (settings.find("LogDir") == std::string::npos) own += "LogDir=" + logs() + "\n";
    if (settings.find("Socket") == std::string::npos) own += "Socket=" + socketPath() + "\n";
    // At the end of the section, so the lines a test's file numbers stay where they are.
    const std::size_t section = settings.find("[Service]\n");
    if (section == std::string::npos) {
        settings += "\n[Service]\n" + own;
    } else {
        // In "[Service]\nReArm=5\n[Mail]\n" the "\n[" is found at 17, and the lines go in at 18,
        // right before [Mail]. Without a later section they go to the end of the text.
        std::size_t end = settings.find("\n[", section);
        end = end == std::string::npos ? settings.size() : end + 1;
        // A last line without a line break gets one first; otherwise the added key would run into
        // that line's value.
        if (end > 0 && settings[end - 1] != '\n') settings.insert(end++, "\n");
        settings.insert(end, own);
    }
    pravolix::test::writeFile(settingsPath(), settings);

    pravolix::test::ChildProcess::Options child;
    // A name with no value is left out: without a watchdog there is no WATCHDOG_USEC. A watchdog
    // of 1000 ms becomes 1000000, as the variable counts in microseconds.
    child.environment = {
        {"NOTIFY_SOCKET", notify_.path()},
        {"PRAVOLIX_SIM_CONFIG", simConfigPath_},
        {"LD_LIBRARY_PATH", onlyIf(options.useSim, PRAVOLIX_SIM_DIR)},
        {"CREDENTIALS_DIRECTORY",
         onlyIf(!options.credentialsFolder.empty(), options.credentialsFolder)},
        {"WATCHDOG_USEC",
         onlyIf(options.watchdog.count() > 0, std::to_string(options.watchdog.count() * 1000))},
    };
    child.errorFile = folder_.file("journal");
    child.outputFile = folder_.file("stdout");
    // The shell hands its own process id on to the service, as systemd's WATCHDOG_PID.
    std::vector<std::string> arguments{"-c", "WATCHDOG_PID=$$ exec \"$0\" \"$@\"", PRAVOLIXD_PATH,
                                       "--config", settingsPath()};
    // The shell takes the service's path as $0 and passes on what follows it, these arguments
    // included, as "$@".
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    std::string program = "/bin/sh";
    if (!options.groupFile.empty()) {
        // unshare runs the shell in its own process, so the id stays the service's.
        arguments[1] = "mount --bind \"$0\" /etc/group || exit 1; "
                       "WATCHDOG_PID=$$ exec \"$@\"";
        // $0 is now the group file and "$@" begins with the service's path. This comes before the
        // next insertion, which moves the positions counted here.
        arguments.insert(arguments.begin() + 2, options.groupFile);
        arguments.insert(arguments.begin(), {"--mount", "/bin/sh"});
        program = "unshare";
    }
    process_ = std::make_unique<pravolix::test::ChildProcess>(program, arguments, child);
}

// Members go in reverse order, so the process object is gone before the notify socket and the
// folder.
ServiceProcess::~ServiceProcess() = default;

std::string ServiceProcess::journal() const {
    return pravolix::test::readFile(folder_.file("journal"));
}

// Searches the whole journal since the start, so a line written before the call counts too. The
// text is looked for before the time is checked, so even a wait of 0 looks once.
bool ServiceProcess::waitForJournal(const std::string& text, std::chrono::milliseconds wait) const {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (journal().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void ServiceProcess::signal(int number) const { process_->signal(number); }

bool ServiceProcess::waitForExit(std::chrono::milliseconds wait) {
    return process_->waitForExit(wait);
}

ServiceProcess::Options run(std::string sim, std::string settings,
                            std::chrono::milliseconds watchdog,
                            std::vector<std::string> arguments) {
    ServiceProcess::Options options;
    options.simConfig = std::move(sim);
    options.settings = std::move(settings);
    options.watchdog = watchdog;
    options.arguments = std::move(arguments);
    return options;
}

std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    // Each search goes on one character after the last hit, so overlapping hits count: "aa" stands
    // twice in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

long ServiceProcess::residentKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid()) + "/status");
    std::string word;
    // The number follows the word "VmRSS:". Once the process has ended there is no such line, and
    // the result is -1.
    while (status >> word)
        if (word == "VmRSS:") {
            long kib = -1;
            status >> kib;
            return kib;
        }
    return -1;
}

}  // namespace pravolix::service::test
