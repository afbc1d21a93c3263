#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "DataLogReader.h"
#include "HistorySource.h"
#include "HomePost.h"
#include "JudgedRuns.h"
#include "ThreadEnd.h"

namespace pravolix {

// Reads the data log at `path` from disk, streaming; raises with the texts
// the Trend shows ("Cannot open …", "… is not a Pravolix data log: …").
// `progress` as for readDataLog; empty when it stopped the read.
std::optional<DataLog> loadDataLogFile(const QString& path, std::uint16_t warningLevel,
                                       const LogProgress& progress);

// A log read, or a station's days, with its runs cut and judged on the
// same worker.
struct OpenedLog {
    DataLog log;
    JudgedRuns runs;
    // A station's days: what each day gave; empty for a single log.
    std::vector<DayNote> days;
};

// Opens a data log on a worker thread of its own, so the window's thread
// never waits for a file. One log at a time: a new start or a cancel drops
// what the last one would still report. Everything it reports arrives on
// the thread that owns the loader, as values. A worker held by a source
// that never answers (a FIFO, a hung share) is never waited for: a cancel
// leaves it, and the loader's end lets it go.
class LogLoader : public QObject {
    Q_OBJECT
public:
    explicit LogLoader(QObject* parent = nullptr);
    // Stops the workers: each ends at its next buffer of the file. One that
    // does not end within a short wait is let go (ProgramEnd).
    ~LogLoader() override;

    void start(const QString& path, std::uint16_t warningLevel);
    // A span of a station's days, read as one series from `request.source`.
    void startHistory(const HistoryRequest& request, std::uint16_t warningLevel);
    void cancel();
    bool loading() const { return loading_; }

    // How long the loader's end waits for its workers, all together.
    static constexpr std::chrono::milliseconds kEndWait{500};

signals:
    // `size` is 0 where the file does not tell it (a pipe).
    void progressed(qint64 bytesRead, qint64 size);
    void loaded(std::shared_ptr<pravolix::OpenedLog> log);
    void failed(const QString& message);

private:
    // What one worker shares with the loader; the worker keeps it alive.
    struct Run {
        std::atomic<bool> stop{false};
    };
    struct Worker {
        WorkerThread thread;
        std::shared_ptr<Run> run;
    };
    // Told the bytes read so far and their total (0 where none is known);
    // false stops the read.
    using Progress = std::function<bool(std::uint64_t read, std::uint64_t total)>;
    // What a worker does: the read and its runs; empty when stopped.
    using Job = std::function<std::shared_ptr<OpenedLog>(const Progress& progress)>;
    void startJob(Job job);
    // Joins the workers that have ended; never waits.
    void reap();

    HomePost reports_;  // to the loader's thread while it lives
    std::vector<Worker> workers_;
    std::uint64_t load_ = 0;
    bool loading_ = false;
};

}  // namespace pravolix
