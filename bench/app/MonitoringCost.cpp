// CPU time and resident memory of the window over a minute of monitoring,
// talking to whatever libftd2xx.so the loader finds (run with the simulated
// one on LD_LIBRARY_PATH and QT_QPA_PLATFORM=offscreen).
#include <sys/resource.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "D2xxLibrary.h"
#include "MainForm.h"
#include "ProcessFigures.h"

namespace {

// Joins whole seconds and microseconds: 2 s and 500000 us give 2.5.
double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

using pravolix::bench::residentKiB;

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int runSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
    // Declared before the form, so the folder is removed only after the form is destroyed.
    QTemporaryDir dir;
    const std::string ini = dir.filePath("Pravolix.INI").toStdString();
    // The unnamed stream is closed at the end of this statement, so the settings are on file
    // before the form is built.
    std::ofstream(ini) << "[System]\nInterval=100\n";

    pravolix::MainFormEnvironment env;
    env.d2xx = pravolix::d2xx::loadPlatformLibrary();
    env.iniPath = ini;
    env.logDirectory = dir.path().toStdString();
    pravolix::TMainForm form(std::move(env));
    form.show();
    // The start's listing and connect come back from the monitoring thread.
    for (QDeadlineTimer deadline(10000);
         form.control().state() != pravolix::MonitorState::Connected && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The wait ends on success or after 10 s, so the state tells which it was.
    if (form.control().state() != pravolix::MonitorState::Connected) {
        std::fprintf(stderr,
                     "no monitor connected: is the simulated libftd2xx.so on the loader path?\n");
        return 1;
    }
    form.BitBtn1Click();
    form.sb5Click();

    // Taken after startup and connecting, so their CPU time stays out of the result.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    // Ends the event loop below after the measured span; 60 gives 60000 ms.
    QTimer::singleShot(runSeconds * 1000, &application, &QApplication::quit);
    QApplication::exec();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);

    // User and system time of all threads together; 0.6 s over a 60 s run prints as 1.00 % of one
    // core, and several busy threads can exceed 100 %.
    const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) +
                       seconds(after.ru_stime) - seconds(before.ru_stime);
    form.sb6Click();
    // Events must keep running until logging has ended, or the count below could miss the last
    // lines.
    for (QDeadlineTimer deadline(10000); form.control().logging() && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::ifstream log(form.control().logFilePath().toStdString());
    int lines = 0;
    for (std::string line; std::getline(log, line);) ++lines;
    // Taken off the line count: 607 lines mean 600 readings.
    const int headerLines = 7;

    std::printf("monitoring for %d s at Interval 100 ms\n", runSeconds);
    std::printf("  readings logged                %d\n", lines - headerLines);
    std::printf("  CPU time                       %.3f s (%.2f %% of one core)\n", cpu,
                100.0 * cpu / runSeconds);
    std::printf("  resident memory now            %ld KiB\n", residentKiB());
    // Linux gives ru_maxrss in KiB, as the peak since the process began, so unlike the CPU time it
    // includes startup.
    std::printf("  peak resident memory           %ld KiB\n", after.ru_maxrss);
    form.close();
    return 0;
}
