// CPU time of the window at Interval 100 over the simulated monitor, with
// publishing off and on (to a local mosquitto it starts), side by side. Run
// with the simulated libftd2xx.so on LD_LIBRARY_PATH and
// QT_QPA_PLATFORM=offscreen.
#include <sys/resource.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>

#include "D2xxLibrary.h"
#include "MainForm.h"
#include "MosquittoBroker.h"
#include "TestSubscriber.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of `runSeconds` of monitoring with the given MQTT section.
double monitor(const std::string& mqttSection, int runSeconds) {
    QTemporaryDir dir;
    const std::string ini = dir.filePath("Pravolix.INI").toStdString();
    std::ofstream(ini) << "[System]\nInterval=100\n" << mqttSection;
    pravolix::MainFormEnvironment env;
    env.d2xx = pravolix::d2xx::loadPlatformLibrary();
    env.iniPath = ini;
    env.logDirectory = dir.path().toStdString();
    env.makeMqttPart =
        pravolix::PlantNetworkLink::fromModule(QStringLiteral(PRAVOLIX_MQTT_PART_FILE));
    pravolix::TMainForm form(std::move(env));
    form.show();
    // The start's listing and connect come back from the monitoring thread.
    for (QDeadlineTimer deadline(10000);
         form.control().state() != pravolix::MonitorState::Connected && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (form.control().state() != pravolix::MonitorState::Connected) {
        std::fprintf(stderr, "no monitor connected: is the simulated libftd2xx.so on the path?\n");
        std::exit(1);
    }
    form.BitBtn1Click();
    const double before = cpuSeconds();
    QTimer::singleShot(runSeconds * 1000, qApp, &QApplication::quit);
    QApplication::exec();
    const double cpu = cpuSeconds() - before;
    form.close();
    return cpu;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int runSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
    pravolix::mqtt::test::MosquittoBroker broker;
    pravolix::mqtt::test::TestSubscriber subscriber(broker.port());
    const double off = monitor("[MQTT]\nUseMQ=0\n", runSeconds);
    const double on = monitor("[MQTT]\nUseMQ=1\nMQHost=127.0.0.1\nMQTls=off\nMQPort=" +
                                  std::to_string(broker.port()) + "\n",
                              runSeconds);
    const std::size_t received = subscriber.on("pravolix/PV000001/reading").size();
    std::printf("monitoring for %d s at Interval 100 ms, publishing off and on\n", runSeconds);
    std::printf("  CPU, publishing off              %.3f s (%.2f %% of one core)\n", off,
                100.0 * off / runSeconds);
    std::printf("  CPU, publishing on               %.3f s (%.2f %% of one core)\n", on,
                100.0 * on / runSeconds);
    std::printf("  readings the broker passed on    %zu\n", received);
    return 0;
}
