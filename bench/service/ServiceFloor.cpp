// The floor under pravolixd's CPU: a bare QtCore program with the service's
// shape and nothing else. 8 threads, each with an event loop (Qt's own, as
// pravolixd's), a 50 ms heartbeat and two 100 ms timers lined up as the
// service's are, and a 2 ms sleep after each request; no device, no log, no
// broker. What pravolixd takes above this is its own work.
//
//   bench_service_floor [SECONDS [ROUNDS]]
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "ProcessFigures.h"

namespace {

constexpr int kMonitors = 8;

// One monitoring thread's timers, doing nothing but what the wake-ups cost.
void startIdleStation(QThread& thread) {
    auto* context = new QObject;
    context->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, context, &QObject::deleteLater);
    QMetaObject::invokeMethod(context, [context] {
        auto* heartbeat = new QTimer(context);
        heartbeat->start(50);
        auto* request = new QTimer(context);
        request->setTimerType(Qt::CoarseTimer);
        QObject::connect(request, &QTimer::timeout, context,
                         [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
        request->start(100);
        auto* reception = new QTimer(context);
        reception->setTimerType(Qt::CoarseTimer);
        QObject::connect(reception, &QTimer::timeout, context, [] {});
        reception->start(100);
    });
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < kMonitors; ++i) {
        threads.push_back(std::make_unique<QThread>());
        threads.back()->start();
        startIdleStation(*threads.back());
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::vector<double> cpu;
    for (int round = 0; round < rounds; ++round) {
        const double before = pravolix::bench::cpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        cpu.push_back(100.0 * (pravolix::bench::cpuSeconds() - before) / seconds);
        std::printf("round %d: CPU %.2f %% of a core\n", round + 1, cpu.back());
        std::fflush(stdout);
    }
    for (auto& thread : threads) {
        thread->quit();
        thread->wait();
    }
    std::sort(cpu.begin(), cpu.end());
    std::printf("8 idle threads with the service's timers, median of %d x %d s: CPU %.2f %%\n",
                rounds, seconds, cpu[cpu.size() / 2]);
    return 0;
}
