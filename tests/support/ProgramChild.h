#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <map>
#include <string>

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
                          const std::map<QString, QString>& environment = {}) {
        const QString program = QString::fromStdString(dir.file("Pravolix"));
        QFile::copy(QStringLiteral(PRAVOLIX_PROGRAM_FILE), program);
        writeFile(dir.file("Pravolix.INI"), settings);
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert("LD_LIBRARY_PATH", PRAVOLIX_SIM_DIR);
        variables.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        variables.remove("PRAVOLIX_SIM_CONFIG");
        for (const auto& [name, value] : environment) variables.insert(name, value);
        process.setProcessEnvironment(variables);
        process.setWorkingDirectory(QString::fromStdString(dir.path()));
        process.start(program, {});
        EXPECT_TRUE(process.waitForStarted(10000));
    }
    ~ProgramChild() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(5000);
    }
    ProgramChild(const ProgramChild&) = delete;
    ProgramChild& operator=(const ProgramChild&) = delete;

    qint64 pid() const { return process.processId(); }

    TempDir dir;
    QProcess process;
};

}  // namespace pravolix::test
