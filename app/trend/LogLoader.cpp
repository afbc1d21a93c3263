#include "LogLoader.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <exception>
#include <stdexcept>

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

LogLoader::~LogLoader() { stopWorker(); }

void LogLoader::stopWorker() {
    if (stop_) stop_->store(true);
    if (worker_.joinable()) worker_.join();
}

template <typename Report>
void LogLoader::post(std::uint64_t load, Report report) {
    reports_->post([this, load, report = std::move(report)]() mutable {
        if (load == load_ && loading_) report();
    });
}

void LogLoader::start(const QString& path, std::uint16_t warningLevel) {
    cancel();
    stopWorker();
    const std::uint64_t load = ++load_;
    loading_ = true;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    const qint64 size = QFileInfo(path).isFile() ? QFileInfo(path).size() : 0;
    worker_ = std::thread([this, load, path, warningLevel, size, stop = stop_] {
        auto lastReport = std::chrono::steady_clock::now();
        std::int64_t lastStep = 0;
        const LogProgress progress = [&](std::uint64_t read) {
            const auto now = std::chrono::steady_clock::now();
            const std::int64_t step =
                size > 0 ? static_cast<std::int64_t>(read) * kProgressSteps / size : 0;
            if (size > 0 ? step > lastStep : now - lastReport >= kProgressEvery) {
                lastReport = now;
                lastStep = step;
                post(load,
                     [this, read, size] { emit progressed(static_cast<qint64>(read), size); });
            }
            return !stop->load();
        };
        try {
            auto log = loadDataLogFile(path, warningLevel, progress);
            if (!log) return;
            auto shared = std::make_shared<DataLog>(std::move(*log));
            post(load, [this, shared] {
                loading_ = false;
                emit loaded(shared);
            });
        } catch (const std::exception& error) {
            post(load, [this, message = QString::fromStdString(error.what())] {
                loading_ = false;
                emit failed(message);
            });
        }
    });
}

void LogLoader::cancel() {
    if (stop_) stop_->store(true);
    ++load_;
    loading_ = false;
}

}  // namespace pravolix
