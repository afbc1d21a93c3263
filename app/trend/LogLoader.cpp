/*
 * Opens a log or a span of days on a worker and reports back through signals on the loader's
 * thread. start() and startHistory() wrap their read in a Job; startJob() cancels the previous
 * one, runs the new one and posts progress, result or error home. Two things end a load: its Run's
 * stop flag, which the worker sees at its next progress call, and load_, which makes reports
 * already on their way count for nothing.
 */
#include "LogLoader.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <exception>
#include <stdexcept>

#include "ProgramEnd.h"
#include "ThreadInbox.h"

namespace pravolix {
namespace {

// Progress goes to the window once a hundredth more of the file is read, or,
// where its size is not known, this often.
constexpr auto kProgressEvery = std::chrono::milliseconds(100);
constexpr std::uint64_t kProgressSteps = 100;

}  // namespace

std::optional<DataLog> loadDataLogFile(const QString& path, std::uint16_t warningLevel,
                                       const LogProgress& progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw std::runtime_error("Cannot open " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    // Hands the reader one buffer at a time, so the file is never held whole here. A read of 0
    // bytes passes through as 0.
    const LogSource source = [&](char* into, std::size_t room) {
        const qint64 got = file.read(into, static_cast<qint64>(room));
        // Checked before the cast: -1 as a size_t would be a huge count.
        if (got < 0)
            throw std::runtime_error("Cannot read " + path.toStdString() + ": " +
                                     file.errorString().toStdString());
        return static_cast<std::size_t>(got);
    };
    try {
        // Only NotADataLog is reworded, with the file's name; other errors, such as those of the
        // source above, pass unchanged.
        return readDataLog(source, warningLevel, progress);
    } catch (const NotADataLog& error) {
        throw std::runtime_error(QFileInfo(path).fileName().toStdString() +
                                 " is not a Pravolix data log: " + error.what());
    }
}

LogLoader::LogLoader(QObject* parent) : QObject(parent), reports_(new ThreadInbox(this)) {}

LogLoader::~LogLoader() {
    // Closed first, so that no report reaches a loader being destroyed. All stop flags are then
    // set before the first wait, letting the workers finish side by side within one deadline.
    reports_.close();
    for (const Worker& worker : workers_) worker.run->stop = true;
    // One wait for all of them together.
    const auto deadline = WorkerThread::Clock::now() + ProgramEnd::left(kEndWait);
    for (Worker& worker : workers_) (void)worker.thread.endBy(deadline);
}

void LogLoader::reap() {
    std::erase_if(workers_, [](Worker& worker) {
        // Asked first, so endBy() is called just for threads that are already done and has nothing
        // to wait for.
        if (!worker.thread.ended()) return false;
        (void)worker.thread.endBy(WorkerThread::Clock::now());
        return true;
    });
}

void LogLoader::start(const QString& path, std::uint16_t warningLevel) {
    // Anything but a regular file gets size 0, which switches progress from hundredths to time.
    const std::uint64_t size =
        QFileInfo(path).isFile() ? static_cast<std::uint64_t>(QFileInfo(path).size()) : 0;
    startJob([path, warningLevel, size](const Progress& progress) -> std::shared_ptr<OpenedLog> {
        auto log = loadDataLogFile(path, warningLevel,
                                   [&](std::uint64_t read) { return progress(read, size); });
        if (!log) return nullptr;
        auto opened = std::make_shared<OpenedLog>();
        // The runs are cut before the log is moved away on the next line.
        opened->runs = runsOf(log->history, warningLevel);
        opened->log = std::move(*log);
        return opened;
    });
}

void LogLoader::startHistory(const HistoryRequest& request, std::uint16_t warningLevel) {
    // The request is copied into the job, which keeps the source alive even after the dialog that
    // made it is gone.
    startJob([request, warningLevel](const Progress& progress) -> std::shared_ptr<OpenedLog> {
        auto days = request.source->readDays(request.serial, request.span, warningLevel, progress);
        if (!days) return nullptr;
        auto opened = std::make_shared<OpenedLog>();
        opened->runs = runsOf(days->history, warningLevel);
        opened->log.history = std::move(days->history);
        opened->log.serial = request.serial;
        opened->days = std::move(days->days);
        return opened;
    });
}

void LogLoader::startJob(Job job) {
    // Stops the previous worker and outdates its reports before the new number is taken; reap()
    // then clears those that have ended.
    cancel();
    reap();
    const std::uint64_t load = ++load_;
    loading_ = true;
    auto run = std::make_shared<Run>();
    // The worker reads nothing of this object: its reports run here, and
    // only while this load is the one asked for.
    const auto post = [this, load, home = reports_](auto report) {
        home([this, load, report = std::move(report)]() mutable {
            // Checked when the report runs, not when it is posted: a cancel in between still drops
            // it.
            if (load == load_ && loading_) report();
        });
    };
    WorkerThread thread([this, post, job = std::move(job), run] {
        auto lastReport = std::chrono::steady_clock::now();
        std::uint64_t lastStep = 0;
        const Progress progress = [&](std::uint64_t read, std::uint64_t total) {
            const auto now = std::chrono::steady_clock::now();
            // For example 250 of 1000 bytes is step 25; a report goes out when the step rises, so
            // at most a hundred or so per file.
            const std::uint64_t step = total > 0 ? read * kProgressSteps / total : 0;
            if (total > 0 ? step > lastStep : now - lastReport >= kProgressEvery) {
                lastReport = now;
                lastStep = step;
                post([this, read, total] {
                    emit progressed(static_cast<qint64>(read), static_cast<qint64>(total));
                });
            }
            return !run->stop.load();
        };
        try {
            // An empty result means the read was stopped. Whoever stopped it has already settled
            // the loader's state, so nothing is reported.
            if (auto opened = job(progress))
                post([this, opened] {
                    loading_ = false;
                    emit loaded(opened);
                });
        } catch (const std::exception& error) {
            post([this, message = QString::fromStdString(error.what())] {
                loading_ = false;
                emit failed(message);
            });
        }
    });
    workers_.push_back({std::move(thread), std::move(run)});
}

void LogLoader::cancel() {
    // Only the newest worker can still need stopping: each start cancels the one before it.
    if (!workers_.empty()) workers_.back().run->stop = true;
    ++load_;
    loading_ = false;
}

}  // namespace pravolix
