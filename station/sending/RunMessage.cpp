/*
 * Words a judged run or a slow run for sending, as compact JSON for the broker or as one line of
 * text for the journal. The payload functions share the small helpers for times, durations and
 * absent figures, so both kinds of message write these alike. A verdict may be absent, and each
 * output has its own way to show that.
 */
#include "RunMessage.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "RunText.h"
#include "TimeText.h"

namespace pravolix {
namespace {

// fromMSecsSinceEpoch gives local time, so the text carries this machine's offset at that moment.
QJsonValue timeValue(std::int64_t ms) {
    return QString::fromStdString(timeText(QDateTime::fromMSecsSinceEpoch(ms)));
}

// An absent figure stays in the message as an explicit null, so its key is there either way.
template <typename T>
QJsonValue orNull(const std::optional<T>& value) {
    return value ? QJsonValue(static_cast<double>(*value)) : QJsonValue(QJsonValue::Null);
}

// Milliseconds in, seconds out with their fraction: 1500 becomes 1.5.
QJsonValue secondsOrNull(const std::optional<std::int64_t>& ms) {
    return ms ? QJsonValue(static_cast<double>(*ms) / 1000.0) : QJsonValue(QJsonValue::Null);
}

// The default RunVerdict only fills the argument when there is none; the flag beside it tells
// verdictText whether a verdict exists.
QString verdictWords(const JudgedRun& run) {
    return verdictText(run.verdict.value_or(RunVerdict{}), run.verdict.has_value());
}

}  // namespace

std::string runPayload(const std::string& serial, const JudgedRun& run) {
    const RunFigures& figures = run.figures;
    QJsonObject timeTo;
    // The marks and the figures are parallel arrays: figure i belongs to mark i, and the mark's
    // number becomes the key. Reordering one without the other would put figures under the wrong
    // level.
    for (std::size_t i = 0; i < RunRules::kMarkLevels.size(); ++i)
        timeTo.insert(QString::number(RunRules::kMarkLevels[i]),
                      secondsOrNull(figures.timeToLevel[i]));
    QJsonObject after;
    for (std::size_t i = 0; i < RunRules::kMarkMinutes.size(); ++i)
        after.insert(QString::number(RunRules::kMarkMinutes[i]), orNull(figures.pressureAfter[i]));
    QJsonObject verdict{{"text", verdictWords(run)},
                        {"baseline_runs", static_cast<qint64>(run.baselineRuns)}};
    // Without a verdict "slow" and "tail_high" are left out altogether. With one, "slow" can still
    // be null, when the run was judged but that question has no answer.
    if (run.verdict) {
        verdict.insert("slow", run.verdict->slow ? QJsonValue(*run.verdict->slow)
                                                 : QJsonValue(QJsonValue::Null));
        verdict.insert("tail_high", run.verdict->tailHigh);
    }
    const QJsonObject message{
        {"serial", QString::fromLatin1(serial.data(), static_cast<qsizetype>(serial.size()))},
        {"unit", "mmHg"},
        {"start", timeValue(figures.start)},
        {"end", timeValue(figures.end)},
        {"crossing", timeValue(figures.crossing)},
        {"ended", runEndText(run.end)},
        {"warning_level", static_cast<int>(run.warningLevel)},
        {"time_to_warning_level_s", secondsOrNull(figures.timeToWarningLevel)},
        {"time_to_s", timeTo},
        {"pressure_after_min", after},
        {"lowest", figures.lowest},
        {"time_at_or_below_warning_level_s",
         static_cast<double>(figures.timeAtOrBelowWarningLevel) / 1000.0},
        {"pump_down_per_min", orNull(figures.pumpDownPerMinute)},
        {"warnings", figures.warnings},
        {"fault_stops", figures.faultStops},
        {"verdict", verdict}};
    // Compact output holds no line breaks, so the payload is a single line.
    return QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString();
}

std::string runLine(const JudgedRun& run) {
    const RunFigures& figures = run.figures;
    QString line = QStringLiteral("run from %1, ").arg(runStartText(figures.start));
    // The time is dereferenced only in the branch where it exists; a run that never got to the
    // level says "not reached".
    line += figures.timeToWarningLevel
                ? QStringLiteral("WLevel %1 mm Hg after %2")
                      .arg(run.warningLevel)
                      .arg(runDurationText(*figures.timeToWarningLevel))
                : QStringLiteral("WLevel %1 mm Hg not reached").arg(run.warningLevel);
    line += QStringLiteral(", lowest %1 mm Hg").arg(figures.lowest);
    // S/V is left out when there is no figure, and otherwise has two decimals: 0.4567 reads 0.46.
    if (figures.pumpDownPerMinute)
        line += QStringLiteral(", S/V %1/min").arg(*figures.pumpDownPerMinute, 0, 'f', 2);
    line += QStringLiteral(", ended: %1; ").arg(runEndText(run.end));
    // The number of baseline runs is told only beside a verdict; runPayload sends it in both
    // cases.
    line += run.verdict ? QStringLiteral("%1 against the baseline of %2 runs")
                              .arg(verdictWords(run))
                              .arg(run.baselineRuns)
                        : QStringLiteral("no baseline yet");
    return line.toStdString();
}

// The figures here are plain values, not optional ones, so this payload has no nulls. Both
// durations are divided by 1000.0 to give seconds with their fraction.
std::string slowRunPayload(const std::string& serial, const SlowRun& slow) {
    const QJsonObject message{
        {"serial", QString::fromLatin1(serial.data(), static_cast<qsizetype>(serial.size()))},
        {"unit", "mmHg"},
        {"start", timeValue(slow.start)},
        {"crossing", timeValue(slow.crossing)},
        {"at", timeValue(slow.at)},
        {"pressure", slow.pressure},
        {"since_crossing_s", static_cast<double>(slow.sinceCrossing) / 1000.0},
        {"baseline_time_to_warning_level_s", slow.baselineToWarningLevel / 1000.0},
        {"warning_level", static_cast<int>(slow.warningLevel)}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace pravolix
