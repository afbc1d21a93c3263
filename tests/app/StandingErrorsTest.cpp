/*
 * Checks the bookkeeping that gives a repeated failure one box and a running count: add() asks for
 * a box, takeNextWaiting() hands its text over, and closed() forgets it.
 */
#include <gtest/gtest.h>

#include "StandingErrors.h"

namespace pravolix {
namespace {

const QDateTime kFirst(QDate(2026, 12, 16), QTime(10, 14, 5));
const QDateTime kLater(QDate(2026, 12, 16), QTime(10, 14, 7));

TEST(StandingErrors, TheSameTextIsCountedWhileItsBoxWaitsOrStandsAndAnotherGetsItsOwn) {
    StandingErrors errors;
    const QString refused = QStringLiteral("550 5.1.1 Recipient address rejected");
    const QString full = QStringLiteral("Cannot write to /x: No space left on device");
    EXPECT_TRUE(errors.add(refused, kFirst));
    EXPECT_FALSE(errors.add(refused, kFirst)) << "still waiting for its box";
    EXPECT_EQ(errors.takeNextWaiting(), refused);
    EXPECT_FALSE(errors.waiting());
    EXPECT_FALSE(errors.add(refused, kLater)) << "its box stands";
    // Three calls of add() make the count 3, the first with kFirst and the last with kLater, whose
    // time is the one shown.
    EXPECT_EQ(errors.countText().toStdString(),
              "Failed 3 times, last at 10:14:07: 550 5.1.1 Recipient address rejected");

    EXPECT_TRUE(errors.add(full, kLater)) << "a different failure gets a box of its own";
    EXPECT_EQ(errors.takeNextWaiting(), full);
    EXPECT_FALSE(errors.add(full, kLater));
    EXPECT_EQ(errors.countText().toStdString(),
              "Failed 2 times, last at 10:14:07: Cannot write to /x: No space left on device");

    errors.closed(full);
    // The box for the first text still stands with three failures, yet its count does not come
    // back.
    EXPECT_EQ(errors.countText(), QString()) << "the count goes with its box";
    errors.closed(refused);
    EXPECT_TRUE(errors.add(refused, kLater)) << "after its box, the failure boxes again";
    // A single failure has no count text; it starts with the second.
    EXPECT_EQ(errors.countText(), QString());
}

TEST(StandingErrors, TheCountKeepsEveryCharacterOnOneLine) {
    StandingErrors errors;
    const QString text =
        QStringLiteral("5.7.8 \u201cs3cret\u201d\trejected\n5.7.8 Try again \u00e9t\u00e9");
    errors.add(text, kFirst);
    errors.takeNextWaiting();
    errors.add(text, kLater);
    // Tab and line break each become one space, while the curly quotes and accented letters stay
    // as they are.
    EXPECT_EQ(errors.countText(),
              QStringLiteral("Failed 2 times, last at 10:14:07: 5.7.8 \u201cs3cret\u201d "
                             "rejected 5.7.8 Try again \u00e9t\u00e9"));
}

}  // namespace
}  // namespace pravolix
