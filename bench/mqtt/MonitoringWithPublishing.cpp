// CPU time and resident memory of the window at Interval 100 over the
// simulated monitor, with publishing off and on (to a local mosquitto it
// starts), beside the yardstick: a text window of the same size whose big
// digits are repainted ten times a second. Each run is a process of its own,
// so one's memory and threads never count for another; the runs take turns
// for ROUNDS rounds and the medians are printed. Run with the simulated
// libftd2xx.so on LD_LIBRARY_PATH and QT_QPA_PLATFORM=offscreen:
//
//   bench_mqtt_monitoring [SECONDS [ROUNDS [MQTT_MODULE]]]
//
// MQTT_MODULE is the plant network module to load (default: the one built
// beside this benchmark), so two builds of it can be compared in one sitting.
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "D2xxLibrary.h"
#include "MainForm.h"
#include "MosquittoBroker.h"
#include "ProcessFigures.h"
#include "TestSubscriber.h"

namespace {

using pravolix::bench::cpuSeconds;
using pravolix::bench::residentKiB;

// What one run measured, as the child prints it and the parent reads it.
struct RunFigures {
    double cpu = 0;
    long rssKiB = 0;
    long readings = 0;
};

void report(double cpu, long readings) {
    std::printf("cpu %.4f rss %ld readings %ld\n", cpu, residentKiB(), readings);
}

// Runs the event loop for `runSeconds`; the CPU seconds it took.
double measure(int runSeconds) {
    const double before = cpuSeconds();
    QTimer::singleShot(runSeconds * 1000, qApp, &QApplication::quit);
    QApplication::exec();
    return cpuSeconds() - before;
}

int runRepaintedWindow(int runSeconds) {
    QLabel window;
    window.setFixedSize(534, 167);
    window.setAlignment(Qt::AlignCenter);
    QFont font = window.font();
    font.setPointSize(72);
    window.setFont(font);
    window.show();
    int value = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &window,
                     [&] { window.setText(QString::number(760 - value++ % 700)); });
    tick.start(100);
    const double cpu = measure(runSeconds);
    report(cpu, value);
    return 0;
}

int runMonitoring(const std::string& mqttSection, const QString& module, int runSeconds) {
    QTemporaryDir dir;
    const std::string ini = dir.filePath("Pravolix.INI").toStdString();
    std::ofstream(ini) << "[System]\nInterval=100\n" << mqttSection;
    pravolix::MainFormEnvironment env;
    env.d2xx = pravolix::d2xx::loadPlatformLibrary();
    env.iniPath = ini;
    env.logDirectory = dir.path().toStdString();
    env.makeMqttPart = pravolix::PlantNetworkLink::fromModule(module);
    pravolix::TMainForm form(std::move(env));
    form.show();
    // The start's listing and connect come back from the monitoring thread.
    for (QDeadlineTimer deadline(10000);
         form.control().state() != pravolix::MonitorState::Connected && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (form.control().state() != pravolix::MonitorState::Connected) {
        std::fprintf(stderr, "no monitor connected: is the simulated libftd2xx.so on the path?\n");
        return 1;
    }
    long readings = 0;
    QObject::connect(&form.control(), &pravolix::SessionControl::readingTaken, &form,
                     [&](const pravolix::TakenReading&) { ++readings; });
    form.BitBtn1Click();
    const double cpu = measure(runSeconds);
    report(cpu, readings);
    form.close();
    return 0;
}

int runChild(const QStringList& args) {
    const QString mode = args.value(2);
    const int runSeconds = args.value(3).toInt();
    const QString port = args.value(4);
    const QString module = args.value(5);
    if (mode == "window") return runRepaintedWindow(runSeconds);
    if (mode == "off") return runMonitoring("[MQTT]\nUseMQ=0\n", module, runSeconds);
    return runMonitoring(
        "[MQTT]\nUseMQ=1\nMQHost=127.0.0.1\nMQTls=off\nMQPort=" + port.toStdString() + "\n", module,
        runSeconds);
}

RunFigures runOnce(const QString& mode, int runSeconds, std::uint16_t port, const QString& module) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--run", mode, QString::number(runSeconds), QString::number(port), module});
    child.waitForFinished(-1);
    RunFigures figures;
    const QByteArray out = child.readAllStandardOutput();
    if (child.exitCode() != 0 ||
        std::sscanf(out.constData(), "cpu %lf rss %ld readings %ld", &figures.cpu, &figures.rssKiB,
                    &figures.readings) != 3) {
        std::fprintf(stderr, "the %s run failed: %s\n", qPrintable(mode), out.constData());
        std::exit(1);
    }
    return figures;
}

template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == "--run") return runChild(args);
    const int runSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const QString module =
        argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(PRAVOLIX_MQTT_PART_FILE);
    pravolix::mqtt::test::MosquittoBroker broker;
    pravolix::mqtt::test::TestSubscriber subscriber(broker.port());
    const QStringList modes{"window", "off", "on"};
    std::map<QString, std::vector<RunFigures>> runs;
    for (int round = 0; round < rounds; ++round)
        for (const QString& mode : modes)
            runs[mode].push_back(runOnce(mode, runSeconds, broker.port(), module));

    auto cpuOf = [&](const QString& mode) {
        std::vector<double> values;
        for (const RunFigures& run : runs[mode]) values.push_back(run.cpu);
        return median(values);
    };
    auto rssOf = [&](const QString& mode) {
        std::vector<long> values;
        for (const RunFigures& run : runs[mode]) values.push_back(run.rssKiB);
        return median(values);
    };
    long published = 0;
    for (const RunFigures& run : runs["on"]) published += run.readings;
    const double window = cpuOf("window");
    std::printf("%d s per run at Interval 100 ms, %d rounds, medians; module %s\n", runSeconds,
                rounds, qPrintable(module));
    const char* const names[] = {"text window repainted 10/s", "monitoring, publishing off",
                                 "monitoring, publishing on"};
    for (int m = 0; m < 3; ++m) {
        const double cpu = cpuOf(modes[m]);
        std::printf("  %-28s CPU %.3f s (%.2f %% of one core, %.2fx the window), RSS %ld KiB\n",
                    names[m], cpu, 100.0 * cpu / runSeconds, cpu / window, rssOf(modes[m]));
    }
    std::printf("  readings taken with publishing on / passed on by the broker  %ld / %zu\n",
                published, subscriber.on("pravolix/PV000001/reading").size());
    return 0;
}
