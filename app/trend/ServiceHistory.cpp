#include "ServiceHistory.h"

#include <QEventLoop>
#include <QTimer>
#include <stdexcept>

#include "ServiceDays.h"

namespace pravolix {
namespace {

// A service that sends nothing for a while must not keep a Cancel waiting:
// the progress is asked again this often between its days.
constexpr int kProgressAgainMs = 100;

}  // namespace

QString ServiceHistory::place() const {
    return QStringLiteral("the station service (%1)").arg(socketPath_);
}

std::optional<StationDays> ServiceHistory::readDays(const std::string& serial, const DaySpan& span,
                                                    std::uint16_t /*warningLevel*/,
                                                    const DaysProgress& progress) const {
    QEventLoop loop;
    ServiceDays asking;
    QTimer again;
    std::shared_ptr<const StationDays> days;
    QString problem;
    std::uint64_t done = 0;
    std::uint64_t total = static_cast<std::uint64_t>(span.first.daysTo(span.last) + 1);
    const auto goOn = [&] {
        if (!progress || progress(done, total)) return;
        asking.cancel();
        loop.quit();
    };
    QObject::connect(&asking, &ServiceDays::progress, &loop, [&](int daysDone, int daysTotal) {
        done = static_cast<std::uint64_t>(daysDone);
        total = static_cast<std::uint64_t>(daysTotal);
        goOn();
    });
    QObject::connect(&asking, &ServiceDays::finished, &loop,
                     [&](std::shared_ptr<const StationDays> got) {
                         days = std::move(got);
                         loop.quit();
                     });
    QObject::connect(&asking, &ServiceDays::failed, &loop, [&](const QString& message) {
        problem = message;
        loop.quit();
    });
    QObject::connect(&again, &QTimer::timeout, &loop, goOn);
    again.start(kProgressAgainMs);
    asking.start(socketPath_, serial, span);
    // A failure to connect may be told before the loop runs.
    if (days == nullptr && problem.isEmpty() && asking.running()) loop.exec();
    if (!problem.isEmpty()) throw std::runtime_error(problem.toStdString());
    if (!days) return std::nullopt;
    // The span is this call's alone once the asking is over (ServiceDays made
    // it as a StationDays of its own and kept no hold), so it is moved out,
    // not copied: a month is millions of readings.
    return std::move(const_cast<StationDays&>(*days));
}

}  // namespace pravolix
