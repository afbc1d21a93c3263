#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "DataLogReader.h"

namespace pravolix {

class ThreadInbox;

// Reads the data log at `path` from disk, streaming; raises with the texts
// the Trend shows ("Cannot open …", "… is not a Pravolix data log: …").
// `progress` as for readDataLog; empty when it stopped the read.
std::optional<DataLog> loadDataLogFile(const QString& path, std::uint16_t warningLevel,
                                       const LogProgress& progress);

// Opens a data log on a worker thread of its own, so the window's thread
// never waits for a file. One log at a time: a new start or a cancel drops
// what the last one would still report. Everything it reports arrives on
// the thread that owns the loader, as values.
class LogLoader : public QObject {
    Q_OBJECT
public:
    explicit LogLoader(QObject* parent = nullptr);
    // Stops the worker: it ends at its next buffer of the file.
    ~LogLoader() override;

    void start(const QString& path, std::uint16_t warningLevel);
    void cancel();
    bool loading() const { return loading_; }

signals:
    // `size` is 0 where the file does not tell it (a pipe).
    void progressed(qint64 bytesRead, qint64 size);
    void loaded(std::shared_ptr<pravolix::DataLog> log);
    void failed(const QString& message);

private:
    void stopWorker();
    // Runs `report` on the loader's thread unless the load it belongs to is over.
    template <typename Report>
    void post(std::uint64_t load, Report report);

    ThreadInbox* reports_;  // a child, on the loader's thread
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::uint64_t load_ = 0;
    bool loading_ = false;
};

}  // namespace pravolix
