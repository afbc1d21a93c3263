#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "NotifySocket.h"
#include "TempDir.h"

namespace pravolix::service::test {

// pravolixd started the way systemd starts it: $NOTIFY_SOCKET held by the
// test, WATCHDOG_USEC and WATCHDOG_PID, signals; over the simulated monitors
// described by `simConfig`, with the settings file `settings` in a folder of
// its own (LogDir defaults to its logs/ folder). The journal lines (stderr)
// go to a file.
class ServiceProcess {
public:
    struct Options {
        std::string simConfig;
        // An existing file instead of `simConfig`: another program's simulated monitors.
        std::string simConfigPath;
        std::string settings;
        std::chrono::milliseconds watchdog{0};
        std::vector<std::string> arguments;
        bool useSim = true;
        std::string credentialsFolder;
        // A file bound over /etc/group for the service alone, in a mount
        // namespace of its own (unshare); empty: the machine's groups.
        std::string groupFile;
    };

    explicit ServiceProcess(Options options);
    ~ServiceProcess();

    std::string folder() const { return folder_.path(); }
    std::string logs() const { return folder_.file("logs"); }
    std::string settingsPath() const { return folder_.file("pravolix.ini"); }
    std::string simConfigPath() const { return simConfigPath_; }
    std::string socketPath() const { return folder_.file("pravolixd.sock"); }
    NotifySocket& notify() { return notify_; }
    std::string journal() const;
    // Waits until the journal holds `text`.
    bool waitForJournal(const std::string& text, std::chrono::milliseconds wait) const;
    pid_t pid() const { return process_->pid(); }
    // Its resident memory now in KiB, or -1 when /proc cannot tell.
    long residentKiB() const;
    void signal(int number) const;
    bool waitForExit(std::chrono::milliseconds wait);
    int exitCode() const { return process_->exitCode(); }
    bool exitedNormally() const { return process_->exitedNormally(); }

private:
    pravolix::test::TempDir folder_;
    NotifySocket notify_;
    std::string simConfigPath_;
    std::unique_ptr<pravolix::test::ChildProcess> process_;
};

// The options of a run over the simulated monitors `sim` with the settings file `settings`.
ServiceProcess::Options run(std::string sim, std::string settings,
                            std::chrono::milliseconds watchdog = std::chrono::milliseconds(0),
                            std::vector<std::string> arguments = {});

// How often `what` stands in `text`.
std::size_t countOf(const std::string& text, const std::string& what);

}  // namespace pravolix::service::test
