#pragma once

#include <QDateTime>
#include <vector>

#include "PumpDownSeries.h"
#include "ReadingHistory.h"

// A station's history written by the series maker: a reading a second from
// 08:00 local time on 1 February 2024, the script's pump-downs in turn.
namespace pravolix::test {

inline constexpr std::uint16_t kRunsWarningLevel = 100;

inline ReadingHistory historyOfRuns(const std::vector<RunKind>& kinds,
                                    std::uint16_t warningLevel = kRunsWarningLevel,
                                    ScriptTiming timing = {}) {
    ReadingHistory history;
    SeriesMaker maker(history, QDateTime(QDate(2024, 2, 1), QTime(8, 0)).toMSecsSinceEpoch(), 1000,
                      warningLevel);
    maker.play(PumpDownScript(kinds, timing));
    return history;
}

// Five usual pump-downs, each a little apart from the others as a station's
// are, then a slow pump (twice the time constant) and a leak (floor 40 mm Hg);
// each 20 min, vented 3 min before and after. A reading a second from 08:00
// local time on 1 February 2024.
inline ReadingHistory historyOfFiveSlowLeak(std::uint16_t warningLevel = kRunsWarningLevel) {
    constexpr std::int64_t kVent = 3 * 60 * 1000;
    constexpr std::int64_t kRun = 20 * 60 * 1000;
    const PumpDownShape shapes[] = {{760, 15, 60}, {760, 14, 56}, {760, 16, 64}, {760, 15, 58},
                                    {760, 15, 62}, {760, 15, 120}, {760, 40, 60}};
    ReadingHistory history;
    SeriesMaker maker(history, QDateTime(QDate(2024, 2, 1), QTime(8, 0)).toMSecsSinceEpoch(), 1000,
                      warningLevel);
    maker.hold(760, kVent);
    for (const PumpDownShape& shape : shapes) {
        maker.pumpDown(shape, kRun);
        maker.hold(760, kVent);
    }
    return history;
}

}  // namespace pravolix::test
