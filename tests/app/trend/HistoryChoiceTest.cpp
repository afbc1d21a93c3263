// What the choices of "Open history…" mean, without its dialog: the spans
// of days, the serial offered first, and the days' notes in words.
#include <gtest/gtest.h>

#include <QDate>
#include <vector>

#include "HistoryChoice.h"

namespace pravolix::test {
namespace {

// Text that is not an ISO date gives an invalid QDate, which is how a case stands for a date not
// chosen.
QDate day(const char* text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); }

// One case: a choice, the day it is made on, the two dates beside it and the expected outcome.
// Both ends belong to a span, so a single day has the same first and last.
struct SpanCase {
    const char* name;
    SpanChoice choice;
    const char* today;
    const char* from;
    const char* to;
    // Both empty when the choice gives no span.
    const char* first;
    const char* last;
    // Comes last and has a default, so cases that give a span can leave it out and are still
    // checked for reporting no problem.
    const char* problem = "";
};

// GoogleTest finds this by argument type and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

class SpanChoiceTest : public testing::TestWithParam<SpanCase> {};

// The problem text is compared first, so it is checked for choices with and without a span. The
// ASSERT_TRUE stops the test before an empty optional would be dereferenced.
TEST_P(SpanChoiceTest, GivesItsDaysOrSaysWhyNot) {
    const SpanCase& c = GetParam();
    const SpanPick pick = pickSpan(c.choice, day(c.today), day(c.from), day(c.to));
    EXPECT_EQ(pick.problem.toStdString(), c.problem);
    if (std::string(c.first).empty()) {
        EXPECT_FALSE(pick.span);
        return;
    }
    ASSERT_TRUE(pick.span);
    EXPECT_EQ(pick.span->first, day(c.first));
    EXPECT_EQ(pick.span->last, day(c.last));
}

// A week is today and the six days before it. A month is 30 days ending today, not a calendar
// month: 29 days before 2026-03-01 is 2026-01-31, but in the leap year 2024 the same step from 1
// March reaches 1 February. Two dates may hold 366 days with both ends counted, so 2025-01-01 to
// 2026-01-01 just fits.
INSTANTIATE_TEST_SUITE_P(
    Spans, SpanChoiceTest,
    testing::Values(
        SpanCase{"today", SpanChoice::Today, "2026-10-27", "", "", "2026-10-27", "2026-10-27"},
        SpanCase{"week", SpanChoice::Week, "2026-10-27", "", "", "2026-10-21", "2026-10-27"},
        SpanCase{"week over a month's end", SpanChoice::Week, "2026-03-03", "", "", "2026-02-25",
                 "2026-03-03"},
        SpanCase{"week over a year's end", SpanChoice::Week, "2027-01-02", "", "", "2026-12-27",
                 "2027-01-02"},
        SpanCase{"month over a short February", SpanChoice::Month, "2026-03-01", "", "",
                 "2026-01-31", "2026-03-01"},
        SpanCase{"month over a leap day", SpanChoice::Month, "2024-03-01", "", "", "2024-02-01",
                 "2024-03-01"},
        // The last days ignore the dates, even ones that give no span.
        SpanCase{"week beside reversed dates", SpanChoice::Week, "2026-10-27", "2026-10-27",
                 "2026-10-01", "2026-10-21", "2026-10-27"},
        SpanCase{"two dates", SpanChoice::Dates, "2026-12-18", "2026-10-21", "2026-10-27",
                 "2026-10-21", "2026-10-27"},
        SpanCase{"one date twice", SpanChoice::Dates, "2026-12-18", "2026-10-25", "2026-10-25",
                 "2026-10-25", "2026-10-25"},
        SpanCase{"a leap year whole", SpanChoice::Dates, "2026-12-18", "2024-01-01", "2024-12-31",
                 "2024-01-01", "2024-12-31"},
        SpanCase{"366 days", SpanChoice::Dates, "2026-12-18", "2025-01-01", "2026-01-01",
                 "2025-01-01", "2026-01-01"},
        SpanCase{"367 days", SpanChoice::Dates, "2026-12-18", "2025-01-01", "2026-01-02", "", "",
                 "At most 366 days at once"},
        SpanCase{"reversed", SpanChoice::Dates, "2026-12-18", "2026-10-28", "2026-10-27", "", "",
                 "The first day comes after the last"},
        SpanCase{"no first date", SpanChoice::Dates, "2026-12-18", "", "2026-10-27", "", "",
                 "Choose both dates"}));

TEST(SerialOfferedFirst, TheWindowsMonitorElseTheLatest) {
    // PV000002 has the latest last day but PV000003 the most days, so the fallback is seen to go
    // by the last day and not by the count. The result is an index into this list, or -1 when
    // there is nothing to offer.
    const std::vector<SerialDays> serials = {
        {"PV000001", QDate(2026, 10, 1), QDate(2026, 10, 20), 20},
        {"PV000002", QDate(2026, 10, 1), QDate(2026, 10, 27), 27},
        {"PV000003", QDate(2026, 9, 1), QDate(2026, 10, 2), 30}};
    EXPECT_EQ(firstOffered(serials, "PV000003"), 2);
    EXPECT_EQ(firstOffered(serials, "PV000009"), 1);
    EXPECT_EQ(firstOffered(serials, ""), 1);
    EXPECT_EQ(firstOffered({}, "PV000001"), -1);
}

TEST(DaysPlaces, TheServiceFirstWhileAttachedAndItsStationsOfferEverySpanUpToToday) {
    EXPECT_EQ(placesOffered(false), std::vector<DaysPlace>{DaysPlace::Folder});
    EXPECT_EQ(placesOffered(true), (std::vector<DaysPlace>{DaysPlace::Service, DaysPlace::Folder}));
    EXPECT_EQ(placeText(DaysPlace::Service).toStdString(), "The station service");
    EXPECT_EQ(placeText(DaysPlace::Folder).toStdString(), "A log folder");

    const QDate today(2026, 12, 18);
    const auto offers = serviceOffers({"PV000001", "PV000002"}, today);
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(firstOffered(offers, "PV000002"), 1) << "the attached station";
    // The offered range must reach back at least as far as each of these spans and end today, as
    // they do.
    for (const SpanChoice choice : {SpanChoice::Today, SpanChoice::Week, SpanChoice::Month}) {
        const auto span = pickSpan(choice, today).span;
        ASSERT_TRUE(span);
        EXPECT_GE(span->first, offers[0].first);
        EXPECT_EQ(span->last, offers[0].last);
    }
    // The offer must not reach back too far either: from its first day to today has to stay within
    // the 366 days that two dates may hold.
    const auto longest = pickSpan(SpanChoice::Dates, today, offers[0].first, today).span;
    ASSERT_TRUE(longest) << "the longest span two dates may hold ends today";
    EXPECT_EQ(serialText(offers[0]).toStdString(), "PV000001 (held by the station service)");
    // The number of days is printed as given, not worked out from the dates: 21 to 27 October
    // covers seven days, yet the text says 6.
    EXPECT_EQ(serialText({"PV000003", QDate(2026, 10, 21), QDate(2026, 10, 27), 6}).toStdString(),
              "PV000003 (6 days, 2026-10-21 to 2026-10-27)");
}

TEST(DaysPlaces, WhatAListingFoundInWords) {
    // A folder is counted in monitors and the service in stations, each with its own wording for
    // none, one and several.
    const std::pair<DaysPlace, std::size_t> found[] = {
        {DaysPlace::Folder, 0}, {DaysPlace::Folder, 1}, {DaysPlace::Folder, 3},
        {DaysPlace::Service, 0}, {DaysPlace::Service, 1}, {DaysPlace::Service, 2}};
    QStringList texts;
    for (const auto& [place, count] : found) texts << foundText(place, count);
    EXPECT_EQ(texts.join(" | ").toStdString(),
              "No daily logs in this folder | Daily logs of 1 monitor | Daily logs of 3 monitors | "
              "The station service holds no station | The station service holds 1 station | "
              "The station service holds 2 stations");
}

TEST(SpanInWords, OneDayOrBothEndsAndTheCount) {
    // Both ends count, so the 21st to the 27th makes 27 - 21 + 1 = 7 days.
    EXPECT_EQ(spanText({QDate(2026, 10, 21), QDate(2026, 10, 27)}).toStdString(),
              "2026-10-21 to 2026-10-27 (7 days)");
    EXPECT_EQ(spanText({QDate(2026, 10, 25), QDate(2026, 10, 25)}).toStdString(), "2026-10-25");
}

TEST(DayNotesInWords, MissingDaysSkippedLinesAndProblemsInTheDaysOrder) {
    // Six days from 2026-10-21 to 2026-10-26. Days 0 and 4 keep their defaults and must add no
    // text, so the notes move from the 24th straight to the 26th.
    std::vector<DayNote> days(6);
    for (std::size_t i = 0; i < days.size(); ++i)
        days[i].day = QDate(2026, 10, 21).addDays(static_cast<qint64>(i));
    days[1].missing = true;
    days[2].skippedLines = 3;
    days[3].problem = "PRAVOLIX_PV000001_261024.txt is not a Pravolix data log: line 1";
    days[5].skippedLines = 1;
    // The cut line does not get a note of its own; its number is added in brackets to the note on
    // skipped lines.
    days[5].cutLine = 812;
    EXPECT_EQ(dayNoteTexts(days).join(" | ").toStdString(),
              "no log for 2026-10-22 | 3 lines skipped in 2026-10-23 | "
              "2026-10-24: PRAVOLIX_PV000001_261024.txt is not a Pravolix data log: line 1 | "
              "1 line skipped in 2026-10-26 (line 812 cut short)");
    EXPECT_TRUE(dayNoteTexts({days[0], days[4]}).isEmpty()) << "whole days say nothing";
}

}  // namespace
}  // namespace pravolix::test
