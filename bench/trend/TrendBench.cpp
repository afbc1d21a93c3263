// The trend's figures: the cost of appending a reading (time and heap
// allocations), the memory of a 7-day run at Interval 100, and a full
// redraw of the Trend window holding a million readings, with and without
// gaps (run with QT_QPA_PLATFORM=offscreen or on a display). Given a data
// log (bench_datalog writes one), also opens it in the Trend window and
// prints the longest time the window's thread was held meanwhile.
#include <QApplication>
#include <QCheckBox>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "ColumnReduction.h"
#include "ProcessFigures.h"
#include "ReadingHistory.h"
#include "SettingsStore.h"
#include "TrendChart.h"
#include "TrendWindow.h"

namespace {

std::atomic<long> allocations{0};

using Clock = std::chrono::steady_clock;
using pravolix::bench::residentKiB;

// This thread's CPU time: on a shared machine the wall clock also counts the
// time other processes hold the cores.
double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A pump-down with noise and a few warnings, as a monitor would give it.
int valueAt(std::size_t i) { return 25 + static_cast<int>(735.0 / (1.0 + i / 150.0)) + i % 7; }

void appendCost() {
    pravolix::ReadingHistory history;
    const std::int64_t start = 1706707501000;
    std::size_t i = 0;
    for (; i < 100000; ++i)
        history.append(start + 100 * static_cast<std::int64_t>(i), valueAt(i),
                       pravolix::ReadingState::VacuumOk);
    const std::size_t count = 4000000;
    const long before = allocations;
    const double cpu0 = cpuMs();
    const auto t0 = Clock::now();
    for (std::size_t end = i + count; i < end; ++i)
        history.append(start + 100 * static_cast<std::int64_t>(i), valueAt(i),
                       pravolix::ReadingState::VacuumOk);
    const double ms = msSince(t0);
    const double cpu = cpuMs() - cpu0;
    const long made = allocations - before;
    std::printf("append a reading\n");
    std::printf("  time per reading               %.1f ns (CPU %.1f ns; %zu readings)\n",
                ms * 1e6 / count, cpu * 1e6 / count, count);
    std::printf(
        "  heap allocations               %ld in %zu readings: one per block of %zu, "
        "none between\n",
        made, count, pravolix::ReadingHistory::kBlockSize);
    // Inside one block: no allocation at all.
    while (history.size() % pravolix::ReadingHistory::kBlockSize != 0)
        history.append(start + 100 * static_cast<std::int64_t>(i++), 100,
                       pravolix::ReadingState::VacuumOk);
    history.append(start + 100 * static_cast<std::int64_t>(i++), 100,
                   pravolix::ReadingState::VacuumOk);
    const long inside = allocations;
    for (std::size_t n = 1; n < pravolix::ReadingHistory::kBlockSize; ++n)
        history.append(start + 100 * static_cast<std::int64_t>(i++), 100,
                       pravolix::ReadingState::VacuumOk);
    std::printf("  heap allocations in one block  %ld in %zu readings\n", allocations - inside,
                pravolix::ReadingHistory::kBlockSize - 1);
}

void sevenDays() {
    const std::size_t count = 7ull * 24 * 3600 * 10;  // Interval 100
    const long before = residentKiB();
    pravolix::ReadingHistory history;
    for (std::size_t i = 0; i < count; ++i)
        history.append(1706707501000 + 100 * static_cast<std::int64_t>(i), valueAt(i % 5000),
                       pravolix::ReadingState::VacuumOk);
    std::printf("7-day run at Interval 100 (%zu readings)\n", count);
    std::printf("  history holds                  %.1f MB (%.2f bytes a reading)\n",
                history.bytesHeld() / 1e6, static_cast<double>(history.bytesHeld()) / count);
    std::printf("  resident memory grew by        %.1f MB\n", (residentKiB() - before) / 1024.0);
    std::vector<pravolix::TrendColumn> columns(1000);
    const auto t0 = Clock::now();
    pravolix::reduceToColumns(history, 1706707501000,
                              1706707501000 + 100 * static_cast<std::int64_t>(count - 1), columns);
    std::printf("  reduction to 1000 columns      %.1f ms\n", msSince(t0));
}

// `gapEvery`: a gap (a minute's silence) before every so many readings (0:
// none), as from a monitor that keeps dropping out; each gap wider than a
// pixel column makes a stretch of its own.
void redraw(const QString& ini, std::size_t gapEvery) {
    pravolix::SettingsStore store(ini.toStdString());
    pravolix::TrendWindow window(store, std::make_shared<pravolix::MessageBoxes>());
    const std::size_t count = 1000000;
    const QDateTime start(QDate(2024, 1, 31), QTime(14, 25, 1));
    pravolix::TakenReading reading;
    qint64 silences = 0;
    for (std::size_t i = 0; i < count; ++i) {
        reading.value = valueAt(i % 20000);
        const bool gap = gapEvery > 0 && i > 0 && i % gapEvery == 0;
        // A minute's silence at each gap, so the next reading starts a column.
        silences += gap ? 1 : 0;
        reading.time = start.addMSecs(100 * static_cast<qint64>(i) + 60000 * silences);
        reading.state = i < 60                ? pravolix::ReadingState::InitialDelay
                        : reading.value > 100 ? pravolix::ReadingState::VacuumWarning
                                              : pravolix::ReadingState::VacuumOk;
        window.addReading(reading, gap);
    }
    window.resize(1200, 700);
    window.show();
    QApplication::processEvents();
    auto* logAxis = window.findChild<QCheckBox*>(QStringLiteral("cbLogAxis"));
    window.redraw();
    std::printf("full redraw of the Trend window, %zu readings, 1200 x 700, %s: %lld stretches\n",
                count,
                gapEvery > 0 ? ("a gap every " + std::to_string(gapEvery) + " readings").c_str()
                             : "no gaps",
                static_cast<long long>(window.chart()->readingStretches().size()));
    for (const bool logarithmic : {false, true}) {
        logAxis->setChecked(logarithmic);
        std::vector<double> times;
        std::vector<double> cpuTimes;
        std::vector<double> drawTimes;
        for (int run = 0; run < 20; ++run) {
            const double cpu0 = cpuMs();
            const auto t0 = Clock::now();
            window.redraw();
            drawTimes.push_back(msSince(t0));
            const QPixmap shown = window.grab();
            times.push_back(msSince(t0));
            cpuTimes.push_back(cpuMs() - cpu0);
        }
        for (auto* list : {&times, &cpuTimes, &drawTimes}) std::sort(list->begin(), list->end());
        std::printf(
            "  %-11s redraw + paint    median %.1f ms (CPU %.1f ms), slowest %.1f ms "
            "(CPU %.1f ms); reduction and series alone: median %.1f ms\n",
            logarithmic ? "logarithmic" : "linear", times[times.size() / 2],
            cpuTimes[cpuTimes.size() / 2], times.back(), cpuTimes.back(),
            drawTimes[drawTimes.size() / 2]);
    }
}

// Opens `path` through Open log… while a timer on the window's thread
// notes every pause between its ticks.
void openLog(const QString& ini, const QString& path) {
    pravolix::SettingsStore store(ini.toStdString());
    pravolix::TrendWindow window(store, std::make_shared<pravolix::MessageBoxes>(),
                                 {[&](QWidget*, const QString&) { return path; },
                                  [](QWidget*, const QString&) { return QString(); }});
    window.resize(1200, 700);
    window.show();
    QApplication::processEvents();
    QTimer tick;
    tick.setInterval(5);
    auto last = Clock::now();
    double longest = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    tick.start();
    const auto t0 = Clock::now();
    window.btnOpenLogClick();
    while (window.loadingLog()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double loaded = msSince(t0);
    // The view is drawn by then; a few more ticks catch the pause it made.
    const auto settle = Clock::now();
    while (msSince(settle) < 300) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("open a log of %zu readings in the Trend window, 1200 x 700\n",
                window.shownHistory().size());
    std::printf("  until shown                    %.0f ms\n", loaded);
    std::printf("  window's thread held at most   %.1f ms at a time\n", longest);
    const double cpu0 = cpuMs();
    const auto t1 = Clock::now();
    window.redraw();
    std::printf("  a redraw of it alone           %.1f ms (CPU %.1f ms)\n", msSince(t1),
                cpuMs() - cpu0);
}

}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QTemporaryDir dir;
    if (argc > 1) {
        openLog(dir.filePath(QStringLiteral("Pravolix.INI")), QString::fromLocal8Bit(argv[1]));
        return 0;
    }
    appendCost();
    sevenDays();
    for (const std::size_t gapEvery : {std::size_t{0}, std::size_t{1000}, std::size_t{250}})
        redraw(dir.filePath(QStringLiteral("Pravolix.INI")), gapEvery);
    return 0;
}
