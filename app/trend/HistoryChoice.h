#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "DailyLogNames.h"
#include "StationDays.h"

namespace pravolix {

// The spans "Open history…" offers: the last days up to today, or two dates.
enum class SpanChoice { Today, Week, Month, Dates };

// The days each choice of the last days holds, today among them.
inline constexpr int kWeekDays = 7;
inline constexpr int kMonthDays = 30;
// The longest span two dates may hold: a year, with its leap day.
inline constexpr int kLongestSpanDays = 366;

// What a choice means on `today`: its days, or why two dates give none.
struct SpanPick {
    std::optional<DaySpan> span;
    QString problem;
};
SpanPick pickSpan(SpanChoice choice, const QDate& today, const QDate& from = {},
                  const QDate& to = {});

// The serial the dialog offers first: `preferred` (the window's monitor)
// where the folder holds it, else the one with the latest day; -1 for none.
int firstOffered(const std::vector<SerialDays>& serials, const QString& preferred);

// Where the days come from: the station service the window is attached to
// (it reads its own LogDir), or a log folder this user can reach.
enum class DaysPlace { Service, Folder };
// The places offered, the first of them chosen: the service first while the
// window is attached to one; a log folder alone otherwise.
std::vector<DaysPlace> placesOffered(bool attached);
QString placeText(DaysPlace place);

// The stations a service holds as the list offers them: which days it has
// logs of it tells only when asked, so each offers any span up to today, its
// count of days unknown (0).
std::vector<SerialDays> serviceOffers(const std::vector<std::string>& serials, const QDate& today);
// A serial in the list: "PV000001 (7 days, 2026-10-21 to 2026-10-27)", or
// "PV000001 (held by the station service)" where the count is unknown.
QString serialText(const SerialDays& days);
// What a listing found: "Daily logs of 2 monitors", "No daily logs in this
// folder", "The station service holds 1 station", ….
QString foundText(DaysPlace place, std::size_t serials);

// A span in words, for titles: "2026-10-21 to 2026-10-27 (7 days)".
QString spanText(const DaySpan& span);

// The days' notes in plain words, in the days' order: "no log for 2026-10-23",
// "2 lines skipped in 2026-10-26", "1 line skipped in 2026-10-27 (line 812
// cut short)", "2026-10-24: <why its log gave nothing>". Whole days say nothing.
QStringList dayNoteTexts(const std::vector<DayNote>& days);

}  // namespace pravolix
