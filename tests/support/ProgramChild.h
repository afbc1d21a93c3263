#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <map>
#include <memory>
#include <string>

#include "ChildProcess.h"
#include "TempDir.h"

namespace pravolix::test {

// The program itself, as a child over the simulated monitor: a copy in a
// folder of its own, so that its settings file (and any data log) is the
// test's. `environment` is added to the test's own; the platform is the
// test's (a real display under with-desktop.sh) unless it says otherwise.
// The including target defines PRAVOLIX_PROGRAM_FILE and PRAVOLIX_SIM_DIR.
class ProgramChild {
public:
    explicit ProgramChild(const std::string& settings,
                          const std::map<std::string, std::string>& environment = {}) {
        const std::string program = dir.file("Pravolix");
        QFile::copy(QStringLiteral(PRAVOLIX_PROGRAM_FILE), QString::fromStdString(program));
        writeFile(dir.file("Pravolix.INI"), settings);
        ChildProcess::Options options;
        options.environment = {{"LD_LIBRARY_PATH", PRAVOLIX_SIM_DIR},
                               {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"},
                               {"PRAVOLIX_SIM_CONFIG", std::nullopt}};
        for (const auto& [name, value] : environment) options.environment[name] = value;
        options.workingDirectory = dir.path();
        process = std::make_unique<ChildProcess>(program, std::vector<std::string>{}, options);
    }
    ProgramChild(const ProgramChild&) = delete;
    ProgramChild& operator=(const ProgramChild&) = delete;

    pid_t pid() const { return process->pid(); }

    TempDir dir;
    std::unique_ptr<ChildProcess> process;
};

}  // namespace pravolix::test
