#include "HistoryLoader.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "Journal.h"
#include "LogDays.h"
#include "LogFormat.h"
#include "ProgramEnd.h"
#include "StationDays.h"
#include "ThreadEnd.h"

namespace pravolix::service {

namespace {

// The loader's thread's niceness: the stations' threads run at 0.
constexpr int kNice = 10;

}  // namespace

struct HistoryLoader::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    Deliver deliver;
    DeliverRuns deliverRuns;
    std::atomic<bool> stopping{false};
    bool begun = false;
};

namespace {

// Reads one job, a day at a time, each handed on as it is read; one
// journal line tells what was read and what was skipped. False when stopped.
bool readBack(const HistoryLoader::Job& job, const HistoryLoader::Deliver& deliver,
              const HistoryLoader::DeliverRuns& deliverRuns, const std::atomic<bool>& stopping) {
    QElapsedTimer took;
    took.start();
    const QDate first = QDateTime::fromMSecsSinceEpoch(job.from).date();
    const QDate& last = job.lastDay;
    std::size_t readings = 0;
    QStringList notes;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        StationDaysQuery query{job.folder, job.serial, {day, day}, job.warningLevel};
        query.from = job.from;
        if (day == last) query.lastDayBytes = job.lastDayBytes;
        auto days = readStationDays(query, [&](std::uint64_t, std::uint64_t) { return !stopping; });
        if (!days) return false;
        const DayNote& note = days->days.front();
        const QString name = QString::fromStdString(LogFormat::dailyFileName(job.serial, day));
        if (!note.problem.empty())
            notes << name + QStringLiteral(" not read: ") + QString::fromStdString(note.problem);
        else if (note.skippedLines > 0)
            notes << name + QStringLiteral(": %1 line(s) skipped").arg(note.skippedLines);
        readings += days->history.size();
        if (!days->history.empty())
            deliver(job, std::make_shared<const ReadingHistory>(std::move(days->history)));
    }
    // The runs of the last days, for the baseline a restart would lose.
    const LogDaysQuery runsQuery{job.folder, job.serial, job.warningLevel, last, job.until};
    auto runs = cutLogRuns(runsQuery, lastDays(last, HistoryLoader::kSeedDays),
                           [&] { return !stopping; });
    if (!runs) return false;
    const std::size_t runCount = runs->size();
    deliverRuns(job, std::move(*runs));
    QString line = QStringLiteral(
                       "%1: %2 readings of the day before the start read back from "
                       "its logs, and %4 runs of the last %5 days for the baseline, in %3 s")
                       .arg(QString::fromStdString(job.serial))
                       .arg(readings)
                       .arg(static_cast<double>(took.elapsed()) / 1000.0, 0, 'f', 1)
                       .arg(runCount)
                       .arg(HistoryLoader::kSeedDays);
    if (!notes.isEmpty()) line += QStringLiteral("; ") + notes.join(QStringLiteral("; "));
    journal(notes.isEmpty() ? Priority::Info : Priority::Notice, line);
    return true;
}

}  // namespace

void HistoryLoader::work(const std::shared_ptr<Shared>& shared) {
    // Behind the stations' threads and the service's, for the machine's cores.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNice);
    for (;;) {
        HistoryLoader::Job job;
        {
            std::unique_lock lock(shared->mutex);
            shared->changed.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
            if (shared->stopping) break;
            job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
        }
        try {
            if (!readBack(job, shared->deliver, shared->deliverRuns, shared->stopping)) break;
        } catch (const std::exception& error) {
            journal(Priority::Warning, QString::fromStdString(job.serial) +
                                           QStringLiteral(": the logs were not read back: ") +
                                           QString::fromUtf8(error.what()));
        }
    }
}

HistoryLoader::HistoryLoader(Deliver deliver, DeliverRuns deliverRuns)
    : shared_(std::make_shared<Shared>()) {
    shared_->deliver = std::move(deliver);
    shared_->deliverRuns = std::move(deliverRuns);
}

HistoryLoader::~HistoryLoader() { stop(); }

void HistoryLoader::load(Job job) {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->jobs.push_back(std::move(job));
    startWork();
}

void HistoryLoader::begin() {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->begun = true;
    startWork();
}

void HistoryLoader::startWork() {
    // Started with the first job once begun: a service whose stations never
    // open reads nothing.
    if (shared_->begun && !shared_->jobs.empty() && !thread_.joinable())
        thread_ = WorkerThread([shared = shared_] { work(shared); });
    shared_->changed.notify_all();
}

void HistoryLoader::stop() {
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->stopping) return;
        shared_->stopping = true;
        shared_->changed.notify_all();
    }
    // No job starts the thread once stopping. A thread let go holds the
    // shared state only; what it delivers later the host drops.
    if (thread_.joinable()) (void)thread_.endWithin(kStopLimit);
}

}  // namespace pravolix::service
