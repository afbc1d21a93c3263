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
constexpr std::int64_t kProgressSteps = 100;

}  // namespace

std::optional<DataLog> loadDataLogFile(const QString& path, std::uint16_t warningLevel,
                                       const LogProgress& progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw std::runtime_error("Cannot open " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    const LogSource source = [&](char* into, std::size_t room) {
        const qint64 got = file.read(into, static_cast<qint64>(room));
        if (got < 0)
            throw std::runtime_error("Cannot read " + path.toStdString() + ": " +
                                     file.errorString().toStdString());
        return static_cast<std::size_t>(got);
    };
    try {
        return readDataLog(source, warningLevel, progress);
    } catch (const NotADataLog& error) {
        throw std::runtime_error(QFileInfo(path).fileName().toStdString() +
                                 " is not a Pravolix data log: " + error.what());
    }
}

LogLoader::LogLoader(QObject* parent) : QObject(parent), reports_(new ThreadInbox(this)) {}

LogLoader::~LogLoader() {
    reports_.close();
    for (const Worker& worker : workers_) worker.run->stop = true;
    // One wait for all of them together.
    const auto deadline = WorkerThread::Clock::now() + ProgramEnd::left(kEndWait);
    for (Worker& worker : workers_) (void)worker.thread.endBy(deadline);
}

void LogLoader::reap() {
    std::erase_if(workers_, [](Worker& worker) {
        if (!worker.thread.ended()) return false;
        (void)worker.thread.endBy(WorkerThread::Clock::now());
        return true;
    });
}

void LogLoader::start(const QString& path, std::uint16_t warningLevel) {
    cancel();
    reap();
    const std::uint64_t load = ++load_;
    loading_ = true;
    auto run = std::make_shared<Run>();
    const qint64 size = QFileInfo(path).isFile() ? QFileInfo(path).size() : 0;
    // The worker reads nothing of this object: its reports run here, and
    // only while this load is the one asked for.
    const auto post = [this, load, home = reports_](auto report) {
        home([this, load, report = std::move(report)]() mutable {
            if (load == load_ && loading_) report();
        });
    };
    WorkerThread thread([this, post, path, warningLevel, size, run] {
        auto lastReport = std::chrono::steady_clock::now();
        std::int64_t lastStep = 0;
        const LogProgress progress = [&](std::uint64_t read) {
            const auto now = std::chrono::steady_clock::now();
            const std::int64_t step =
                size > 0 ? static_cast<std::int64_t>(read) * kProgressSteps / size : 0;
            if (size > 0 ? step > lastStep : now - lastReport >= kProgressEvery) {
                lastReport = now;
                lastStep = step;
                post([this, read, size] { emit progressed(static_cast<qint64>(read), size); });
            }
            return !run->stop.load();
        };
        try {
            if (auto log = loadDataLogFile(path, warningLevel, progress)) {
                auto shared = std::make_shared<OpenedLog>();
                shared->runs = runsOf(log->history, warningLevel);
                shared->log = std::move(*log);
                post([this, shared] {
                    loading_ = false;
                    emit loaded(shared);
                });
            }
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
    if (!workers_.empty()) workers_.back().run->stop = true;
    ++load_;
    loading_ = false;
}

}  // namespace pravolix
