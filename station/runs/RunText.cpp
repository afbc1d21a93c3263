/*
 * Puts a run's start, durations, verdict and end into words, and builds the slow pump-down notice
 * from them. The journal line and the mail body share one wording, since the mail text is built
 * around slowRunLine.
 */
#include "RunText.h"

#include <QDateTime>
#include <cmath>
#include <cstdlib>

namespace pravolix {

QString runStartText(std::int64_t msSinceEpoch) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch);
    // In minutes, as it was at that moment, so a summer run keeps its summer offset. The sign is
    // written apart from the digits: -30 minutes has zero whole hours, which would lose it.
    const int offset = local.offsetFromUtc() / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
               .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
}

QString runDurationText(std::int64_t ms) {
    const QString sign = ms < 0 ? QStringLiteral("\u2212") : QString();
    // Part seconds are cut off, not rounded: 59,999 ms reads "59 s" and 302,000 ms reads "5 min 02
    // s".
    const std::int64_t seconds = std::llabs(ms) / 1000;
    if (seconds < 60) return sign + QStringLiteral("%1 s").arg(seconds);
    return sign + QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10,
                                                                        QLatin1Char('0'));
}

QString verdictText(const RunVerdict& verdict, bool judged) {
    if (!judged) return QStringLiteral("no baseline");
    // An undecided slow counts as not slow at first, so a high tail is still told; the dash is
    // left for runs with neither.
    const bool slow = verdict.slow.value_or(false);
    if (slow && verdict.tailHigh) return QStringLiteral("slow, high tail");
    if (slow) return QStringLiteral("slow");
    if (verdict.tailHigh) return QStringLiteral("high tail");
    if (!verdict.slow) return QStringLiteral("\u2013");
    return QStringLiteral("ok");
}

QString runEndText(RunEnd end) {
    switch (end) {
        case RunEnd::Vented: return QStringLiteral("vented");
        case RunEnd::Gap: return QStringLiteral("gap");
        case RunEnd::RequestsStopped: return QStringLiteral("requests stopped");
        // Falls to the return after the switch, which gives every path a text.
        case RunEnd::SeriesEnd: break;
    }
    return QStringLiteral("series end");
}

std::string slowRunLine(int pressure, std::int64_t sinceCrossing, std::uint16_t warningLevel,
                        double baselineToWarningLevel) {
    // Each arg() fills the lowest marker left, so the calls must keep the order of the numbers.
    // The baseline's time can be a fraction of a millisecond and is rounded before it is
    // formatted.
    return QStringLiteral("pump-down slow, %1 mm Hg after %2; the baseline reaches %3 mm Hg in %4")
        .arg(pressure)
        .arg(runDurationText(sinceCrossing))
        .arg(warningLevel)
        .arg(runDurationText(std::llround(baselineToWarningLevel)))
        .toStdString();
}

std::string slowRunLine(const SlowRun& slow) {
    return slowRunLine(slow.pressure, slow.sinceCrossing, slow.warningLevel,
                       slow.baselineToWarningLevel);
}

std::string slowRunSubject(const std::string& serial) { return serial + ": pump-down slow"; }

std::string slowRunMailText(const std::string& serial, const SlowRun& slow) {
    return serial + ": " + slowRunLine(slow) + "\n\nThe run started at " +
           runStartText(slow.start).toStdString() +
           ". A slow pump-down points at the pump or its line (a worn pump, a clogged "
           "filter or trap, a throttled valve). The vacuum warning follows on its own if "
           "the warning level is not reached.\n";
}

}  // namespace pravolix
