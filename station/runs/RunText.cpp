#include "RunText.h"

#include <QDateTime>
#include <cstdlib>

namespace pravolix {

QString runStartText(std::int64_t msSinceEpoch) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch);
    const int offset = local.offsetFromUtc() / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
               .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
}

QString runDurationText(std::int64_t ms) {
    const QString sign = ms < 0 ? QStringLiteral("\u2212") : QString();
    const std::int64_t seconds = std::llabs(ms) / 1000;
    if (seconds < 60) return sign + QStringLiteral("%1 s").arg(seconds);
    return sign + QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10,
                                                                        QLatin1Char('0'));
}

QString verdictText(const RunVerdict& verdict, bool judged) {
    if (!judged) return QStringLiteral("no baseline");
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
        case RunEnd::SeriesEnd: break;
    }
    return QStringLiteral("series end");
}

}  // namespace pravolix
