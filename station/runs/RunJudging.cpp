/*
 * Turns the run settings into the thresholds and reference start used for judging, and matches a
 * run to that reference.
 */
#include "RunJudging.h"

#include <QDateTime>
#include <QString>

namespace pravolix {

RunJudging runJudging(const RunsSettings& settings, const std::optional<std::string>& reference) {
    RunJudging judging;
    judging.thresholds.slowFactor = settings.SlowFactor;
    judging.thresholds.slowDeviations = settings.SlowDeviations;
    judging.thresholds.tailDeviations = settings.TailDeviations;
    judging.thresholds.tailLeastMmHg = settings.TailLeast;
    judging.baselineRuns = settings.BaselineRuns;
    if (reference) {
        judging.referenceText = *reference;
        // A text without a UTC offset is read as local time.
        const QDateTime start =
            QDateTime::fromString(QString::fromStdString(*reference), Qt::ISODateWithMs);
        if (start.isValid()) judging.referenceStart = start.toMSecsSinceEpoch();
    }
    return judging;
}

bool isReference(const Run& run, std::int64_t referenceStart) {
    // A log keeps whole seconds, a live run has its ms: the same second is the same run.
    const auto second = [](std::int64_t ms) { return ms >= 0 ? ms / 1000 : (ms - 999) / 1000; };
    return second(run.figures.start) == second(referenceStart);
}

}  // namespace pravolix
