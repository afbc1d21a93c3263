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

// Five usual pump-downs, then a slow pump and a leak.
inline const std::vector<RunKind> kFiveSlowLeak{RunKind::Normal, RunKind::Normal,
                                                RunKind::Normal, RunKind::Normal,
                                                RunKind::Normal, RunKind::SlowPump,
                                                RunKind::Leak};

}  // namespace pravolix::test
