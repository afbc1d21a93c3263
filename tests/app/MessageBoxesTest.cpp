/*
 * Checks the full stop rule of error boxes and the title, text, icon and buttons that error and
 * message boxes are made with, without showing either.
 */
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>

#include "MessageBoxes.h"

namespace pravolix {
namespace {

TEST(ErrorBoxText, AddsAFullStopOnlyAfterCharactersCodedAboveIt) {
    // The full stop has code 46. A last '5' (53) or 'I' (73) lies above it and gets one; a dash
    // (45) and a blank (32) lie below and don't. An empty text stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"'60 ' is not a valid integer value", "'60 ' is not a valid integer value."},
        {"Unable to write to /x/P.INI", "Unable to write to /x/P.INI."},
        {"ends with a stop.", "ends with a stop."},
        {"ends with a dash-", "ends with a dash-"},
        {"ends with a blank ", "ends with a blank "},
        {"ends with a digit 5", "ends with a digit 5."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(errorBoxText(QString::fromLatin1(message)).toStdString(), shown);
}

TEST(Boxes, CarryTheProgramTitleAndOneOkButton) {
    const auto error = makeErrorBox(QStringLiteral("Disk full"), nullptr);
    EXPECT_EQ(error->windowTitle().toStdString(), "Orvane Pravolix");
    EXPECT_EQ(error->text().toStdString(), "Disk full.");
    EXPECT_EQ(error->icon(), QMessageBox::Critical);
    EXPECT_EQ(error->buttons().size(), 1);
    EXPECT_EQ(error->standardButtons(), QMessageBox::Ok);

    // No full stop is added here: the rule belongs to error boxes.
    const auto message = makeMessageBox(QStringLiteral("Select Pravolix first"), nullptr);
    EXPECT_EQ(message->windowTitle().toStdString(), "Orvane Pravolix");
    EXPECT_EQ(message->text().toStdString(), "Select Pravolix first");
    EXPECT_EQ(message->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(message->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(message->windowModality(), Qt::ApplicationModal);
}

}  // namespace
}  // namespace pravolix
