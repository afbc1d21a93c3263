/*
 * Holds the rules and wording behind choosing a history: which days a choice means, which serials
 * and places are offered, and how spans, findings and notes read. The functions keep no state and
 * take today's date from the caller. The offers serviceOffers() makes carry a day count of 0,
 * which serialText() turns into its own wording.
 */
#include "HistoryChoice.h"

#include <algorithm>

namespace pravolix {
namespace {

QString dayText(const QDate& day) { return day.toString(Qt::ISODate); }

}  // namespace

// `from` and `to` matter only for Dates. A refusal leaves the span empty and puts the reason in
// `problem`.
SpanPick pickSpan(SpanChoice choice, const QDate& today, const QDate& from, const QDate& to) {
    switch (choice) {
        case SpanChoice::Today:
            return {lastDays(today, 1), {}};
        case SpanChoice::Week:
            return {lastDays(today, kWeekDays), {}};
        case SpanChoice::Month:
            return {lastDays(today, kMonthDays), {}};
        case SpanChoice::Dates:
            break;
    }
    // Comes first because the default dates are invalid and daysTo() gives 0 for them, which would
    // pass below as a span of one day.
    if (!from.isValid() || !to.isValid()) return {{}, QStringLiteral("Choose both dates")};
    if (from > to) return {{}, QStringLiteral("The first day comes after the last")};
    // Both ends count, hence the 1: 2026-01-01 to 2027-01-01 lie 365 days apart and hold 366,
    // which is still accepted; one day more is refused.
    if (from.daysTo(to) + 1 > kLongestSpanDays)
        return {{}, QStringLiteral("At most %1 days at once").arg(kLongestSpanDays)};
    return {DaySpan{from, to}, {}};
}

// Gives an index into `serials`, so it holds only as long as that list is unchanged.
int firstOffered(const std::vector<SerialDays>& serials, const QString& preferred) {
    if (serials.empty()) return -1;
    for (std::size_t i = 0; i < serials.size(); ++i)
        if (QString::fromStdString(serials[i].serial) == preferred) return static_cast<int>(i);
    // Of several serials with the same latest day, max_element gives the first in the list.
    const auto latest =
        std::max_element(serials.begin(), serials.end(),
                         [](const SerialDays& a, const SerialDays& b) { return a.last < b.last; });
    return static_cast<int>(latest - serials.begin());
}

std::vector<DaysPlace> placesOffered(bool attached) {
    if (!attached) return {DaysPlace::Folder};
    return {DaysPlace::Service, DaysPlace::Folder};
}

QString placeText(DaysPlace place) {
    return place == DaysPlace::Service ? QStringLiteral("The station service")
                                       : QStringLiteral("A log folder");
}

std::vector<SerialDays> serviceOffers(const std::vector<std::string>& serials, const QDate& today) {
    std::vector<SerialDays> offers;
    // The first day lies 365 days before today, so with today the offer holds 366 days, the
    // longest span pickSpan() accepts. The final 0 marks the count as unknown.
    for (const std::string& serial : serials)
        offers.push_back({serial, today.addDays(1 - kLongestSpanDays), today, 0});
    return offers;
}

QString serialText(const SerialDays& days) {
    const QString serial = QString::fromStdString(days.serial);
    if (days.days == 0) return QStringLiteral("%1 (held by the station service)").arg(serial);
    return QStringLiteral("%1 (%2 days, %3 to %4)")
        .arg(serial)
        .arg(days.days)
        .arg(dayText(days.first), dayText(days.last));
}

QString foundText(DaysPlace place, std::size_t serials) {
    // Gives arg() the same integer type on every platform, whatever std::size_t is there.
    const auto count = static_cast<qulonglong>(serials);
    if (place == DaysPlace::Service) {
        if (serials == 0) return QStringLiteral("The station service holds no station");
        return serials == 1 ? QStringLiteral("The station service holds 1 station")
                            : QStringLiteral("The station service holds %1 stations").arg(count);
    }
    if (serials == 0) return QStringLiteral("No daily logs in this folder");
    return serials == 1 ? QStringLiteral("Daily logs of 1 monitor")
                        : QStringLiteral("Daily logs of %1 monitors").arg(count);
}

QString spanText(const DaySpan& span) {
    // daysTo() gives the distance between the days, so 1 is added to count both ends; equal days
    // give 1 and are shown as a single date.
    const qint64 days = span.first.daysTo(span.last) + 1;
    if (days == 1) return dayText(span.first);
    return QStringLiteral("%1 to %2 (%3 days)")
        .arg(dayText(span.first), dayText(span.last))
        .arg(days);
}

// A missing day gives one text and nothing else. Any other day may give none, one or two: its
// skipped lines first, then its problem.
QStringList dayNoteTexts(const std::vector<DayNote>& days) {
    QStringList texts;
    for (const DayNote& note : days) {
        const QString day = dayText(note.day);
        if (note.missing) {
            texts << QStringLiteral("no log for %1").arg(day);
            continue;
        }
        if (note.skippedLines > 0) {
            QString text =
                note.skippedLines == 1
                    ? QStringLiteral("1 line skipped in %1").arg(day)
                    : QStringLiteral("%1 lines skipped in %2").arg(note.skippedLines).arg(day);
            // The cut line is told only as part of the skipped lines' text; 0 means that no line
            // was cut.
            if (note.cutLine > 0) text += QStringLiteral(" (line %1 cut short)").arg(note.cutLine);
            texts << text;
        }
        // Not an alternative to the skipped lines: a log can have lines skipped and a problem too,
        // and both are told.
        if (!note.problem.empty())
            texts << QStringLiteral("%1: %2").arg(day, QString::fromStdString(note.problem));
    }
    return texts;
}

}  // namespace pravolix
