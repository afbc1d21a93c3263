// The status bar's notices beside its connection texts: a warning level no
// reading can pass, and the path of the log being written.
#include <QAccessible>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>

#include "MainFormFixture.h"
#include "StatusNotices.h"

namespace pravolix::test {
namespace {

std::string notice(const MainFormControls& c) {
    return c.sbNotice->isVisible() ? c.sbNotice->text().toStdString() : "";
}

struct LevelCase {
    const char* stored;
    const char* typed;
    const char* atStart;
    const char* afterSaveAll;
};

class WarningLevelNotice : public MainFormTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(WarningLevelNotice, AtStartAndAfterSaveAll) {
    start(std::string("[Config]\nWLevel=") + GetParam().stored + "\n");
    EXPECT_EQ(notice(c()), GetParam().atStart);
    EXPECT_EQ(status(), "Pravolix not connected") << "the connection text stays";
    c().edWLevel->setText(QString::fromLatin1(GetParam().typed));
    form->btnSaveAllClick();
    EXPECT_EQ(notice(c()), GetParam().afterSaveAll);
    EXPECT_EQ(status(), "Pravolix not connected");
}

const std::string kNever65535 =
    "Warning level 65535 mm Hg is above any reading: no warning will be given";
const std::string kBrief65535 = "No warning: level 65535 mm Hg is above any reading";
const std::string kNever1000 =
    "Warning level 1000 mm Hg is above any reading: no warning will be given";

INSTANTIATE_TEST_SUITE_P(Table, WarningLevelNotice,
                         ::testing::Values(LevelCase{"100", "-1", "", kNever65535.c_str()},
                                           LevelCase{"65535", "999", kNever65535.c_str(), ""},
                                           LevelCase{"999", "1000", "", kNever1000.c_str()},
                                           LevelCase{"1000", "$FFFF", kNever1000.c_str(),
                                                     kNever65535.c_str()},
                                           LevelCase{"-1", "100", kNever65535.c_str(), ""}));

TEST_F(MainFormTest, TheLogPathIsShownWhileItIsWrittenBesideTheConnectionText) {
    attach({monitor("FT123456")});
    start("[Config]\nWLevel=65535\n");
    ASSERT_EQ(status(), "Pravolix S/N FT123456 connected");
    // Beside the longer connection text the warning takes its shorter wording.
    const auto warningShown = [&] {
        return c().sbNotice->toolTip().toStdString() == kNever65535 && notice(c()) == kBrief65535;
    };
    EXPECT_TRUE(warningShown()) << notice(c());
    form->sb5Click();
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(logPath())));
    EXPECT_EQ(notice(c()), "Writing " + logPath());
    EXPECT_EQ(status(), "Pravolix S/N FT123456 connected");
    // The connection text keeps its whole width left of the notice.
    const int textWidth =
        QFontMetrics(c().sb1->font()).horizontalAdvance(c().sb1->currentMessage());
    EXPECT_GT(c().sbNotice->geometry().left(), textWidth);
    form->sb6Click();
    EXPECT_TRUE(warningShown()) << "the notice the log covered comes back";
}

// What a screen reader gets: the label's accessible name through Qt's bridge.
std::string readAloud(QWidget* label) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    return accessible ? accessible->text(QAccessible::Name).toStdString() : "";
}

// Shown whole beside the connection text, in the window's fixed width:
// nothing cut, nothing under the connection text, nothing past the edge.
TEST_F(MainFormTest, TheWarningLevelNoticeStandsWholeWhenConnected) {
    for (const char* serial : {"FT123456", "PV000001", "A1"}) {
        attach({monitor(serial)});
        start("[Config]\nWLevel=65535\n");
        ASSERT_EQ(status(), "Pravolix S/N " + std::string(serial) + " connected");
        const QLabel* shown = c().sbNotice;
        const QString text = shown->text();
        EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString();
        EXPECT_TRUE(text.toStdString() == kNever65535 || text.toStdString() == kBrief65535)
            << text.toStdString();
        const QFontMetrics metrics(shown->font());
        EXPECT_GE(shown->width(), metrics.horizontalAdvance(text)) << serial;
        EXPECT_GT(shown->geometry().left(),
                  QFontMetrics(c().sb1->font()).horizontalAdvance(c().sb1->currentMessage()));
        EXPECT_LE(shown->mapTo(form.get(), QPoint(shown->width(), 0)).x(), form->width());
        EXPECT_EQ(shown->toolTip().toStdString(), kNever65535);
        EXPECT_EQ(readAloud(c().sbNotice), kNever65535) << "not the shorter wording";
        form.reset();
    }
}

TEST_F(MainFormTest, ANoticeTooLongForTheRestOfTheBarIsCutInTheMiddleAndWholeInItsTooltip) {
    attach({monitor("FT123456")});
    start();
    const QString longPath = QStringLiteral("Writing /") + QString(120, QLatin1Char('d')) +
                             QStringLiteral("/PRAVOLIX_240131_142501.txt");
    c().sbNotice->post(StatusNotices::Kind::LogFile, longPath);
    const QString shown = c().sbNotice->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Writing /ddd"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("_142501.txt"))) << shown.toStdString();
    EXPECT_LT(shown.size(), longPath.size());
    EXPECT_EQ(c().sbNotice->toolTip(), longPath);
    EXPECT_EQ(readAloud(c().sbNotice), longPath.toStdString());
    const int textWidth =
        QFontMetrics(c().sb1->font()).horizontalAdvance(c().sb1->currentMessage());
    EXPECT_GT(c().sbNotice->geometry().left(), textWidth);
}

// The plant network adds the broker's state as a panel of its own: the
// connection text, the notice and that panel share the bar without covering
// each other.
TEST_F(MainFormTest, ANoticeGivesWayToTheBarsOtherPanels) {
    attach({monitor("FT123456")});
    start("[Config]\nWLevel=65535\n");
    form->sb5Click();
    auto* broker = new QLabel(QStringLiteral("broker unreachable, 312 readings waiting"), c().sb1);
    c().sb1->addPermanentWidget(broker);
    // The bar lays out the new panel, then the notice's new width.
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
    ASSERT_EQ(status(), "Pravolix S/N FT123456 connected");
    const int textWidth =
        QFontMetrics(c().sb1->font()).horizontalAdvance(c().sb1->currentMessage());
    EXPECT_GT(c().sbNotice->geometry().left(), textWidth);
    EXPECT_LE(c().sbNotice->geometry().right(), broker->geometry().left());
    EXPECT_GE(broker->width(), broker->sizeHint().width());
    EXPECT_EQ(c().sbNotice->toolTip().toStdString(), "Writing " + logPath());
}

}  // namespace
}  // namespace pravolix::test
