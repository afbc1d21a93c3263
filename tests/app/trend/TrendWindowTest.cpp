// The Trend window itself, offscreen, with file choices the test makes.
#include <gtest/gtest.h>

#include <QChart>
#include <QCheckBox>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QScatterSeries>
#include <QTest>
#include <QValueAxis>

#include "DataLogFile.h"
#include "LineBreaks.h"
#include "LogFormat.h"
#include "RecordingBoxes.h"
#include "TempDir.h"
#include "TrendChart.h"
#include "TrendWindow.h"

namespace pravolix::test {
namespace {

// Drives a real TrendWindow with file dialogs, message boxes, reading times and save time all
// under the test's control, then checks what the chart drew, said and stored. Readings go in
// through feed() and appear after redraw(), while logs go in through logChoice and
// openChosenLog(), which draws by itself. The dialog replacements also record which folder or name
// the window offered. The settings store belongs to the fixture rather than to the window, so a
// second open() shows what an earlier window left behind. LevelLabels reuses all this with one
// warning level and scale per case.
class TrendWindowTest : public ::testing::Test {
protected:
    TrendWindowTest() { open(); }

    // Can be called again within a test: the new window gets the same store and boxes but an empty
    // history, and replaces the one before. It returns with the window shown and laid out, since
    // the checks read positions from the chart.
    void open() {
        TrendFileDialogs dialogs{[this](QWidget*, const QString& folder) {
                                     logFolderOffered = folder;
                                     return logChoice;
                                 },
                                 [this](QWidget*, const QString& suggested) {
                                     pictureOffered = suggested;
                                     return pictureChoice;
                                 }};
        // The last argument supplies the time of saving. It returns the fixed savedAt, so the
        // suggested picture names can be compared exactly.
        window = std::make_unique<TrendWindow>(store, boxes, dialogs, ReadingHistory(),
                                               [this] { return savedAt; });
        window->resize(800, 500);
        window->show();
        settle();
    }
    // The chart lays itself out in the event loop; the columns follow its width.
    void settle() {
        // A plot area wider than 100 pixels is the sign that the layout has run. The assertion
        // sits in a void function because gtest's fatal assertions cannot be used directly in a
        // constructor, and the fixture's constructor gets here through open().
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window->chart()->chart()->plotArea().width() > 100; }));
        QCoreApplication::processEvents();
    }

    // Gives the reading the current clock time and then moves the clock on a second, so the nth
    // reading of a test is stamped n - 1 seconds after 14:25:01. The false means no gap before it.
    // Nothing is redrawn here: a test that looks at the chart afterwards calls redraw() or clicks
    // something that draws.
    void feed(int value, ReadingState state) {
        window->addReading({value, std::to_string(value), clock, state}, false);
        clock = clock.addSecs(1);
    }

    // Opens the chosen log and waits until it is read, in the background.
    void openChosenLog() {
        // The click returns before the log is read, so checking at once would still find the old
        // history. The wait keeps the event loop running, and the last processEvents() handles
        // what the end of loading has queued.
        window->btnOpenLogClick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->loadingLog(); }, 60000));
        QCoreApplication::processEvents();
    }

    QChart* chart() const { return window->chart()->chart(); }
    QXYSeries* series(const char* name) const {
        // Series are found by their display name, so renaming one in the chart breaks these tests.
        // The unchecked cast holds only for names of line or scatter series, which both derive
        // from QXYSeries.
        for (QAbstractSeries* s : chart()->series())
            if (s->name() == QLatin1String(name)) return static_cast<QXYSeries*>(s);
        ADD_FAILURE() << "no series " << name;
        return nullptr;
    }
    QList<double> valuesOf(const char* name) const {
        QList<double> values;
        for (const QPointF& point : series(name)->points()) values.append(point.y());
        return values;
    }
    // Looked up afresh on each call because switching the scale changes the type of the axis. With
    // no vertical axis value(0) gives null, which the callers' casts pass on to their null checks.
    QAbstractAxis* valueAxis() const { return chart()->axes(Qt::Vertical).value(0); }
    template <typename Control>
    Control* control(const char* name) const {
        // Finds the control by its Qt object name, so these names are part of what the window must
        // keep.
        return window->findChild<Control*>(QString::fromLatin1(name));
    }

    // The order of these members matters. The store's path comes from dir, so dir is built first,
    // and window comes last so that it is destroyed first, while the store, the boxes and the
    // strings its dialogs write to still exist.
    TempDir dir;
    SettingsStore store{dir.file("Pravolix.INI")};
    std::shared_ptr<RecordingBoxes> boxes = std::make_shared<RecordingBoxes>();
    QString logChoice;
    QString pictureChoice;
    QString logFolderOffered;
    QString pictureOffered;
    QDateTime clock{QDate(2024, 1, 31), QTime(14, 25, 1)};
    QDateTime savedAt{QDate(2024, 2, 2), QTime(9, 30, 5)};
    std::unique_ptr<TrendWindow> window;
};

TEST_F(TrendWindowTest, LinearAndLogScaleWithZeroAndNegativeReadings) {
    feed(760, ReadingState::InitialDelay);
    feed(300, ReadingState::InitialDelay);
    feed(50, ReadingState::VacuumOk);
    feed(0, ReadingState::MonitorError);
    feed(-5, ReadingState::MonitorError);
    feed(20, ReadingState::VacuumOk);
    window->redraw();

    auto* linear = qobject_cast<QValueAxis*>(valueAxis());
    ASSERT_NE(linear, nullptr);
    EXPECT_LE(linear->min(), -5);
    EXPECT_GE(linear->max(), 760);
    // Initial-delay readings are drawn in a series of their own, so 760 and 300 are absent here.
    // The marks below 10 repeat points of this series rather than taking them out of it: 0 and -5
    // are in both.
    EXPECT_EQ(valuesOf("Reading"), (QList<double>{50, 0, -5, 20}));
    EXPECT_EQ(valuesOf("Initial delay"), (QList<double>{760, 300}));
    EXPECT_EQ(valuesOf("Below 10"), (QList<double>{0, -5}));

    control<QCheckBox>("cbLogAxis")->click();
    auto* log = qobject_cast<QLogValueAxis*>(valueAxis());
    ASSERT_NE(log, nullptr) << "the vertical axis is logarithmic";
    EXPECT_NEAR(log->min(), 0.1, 0.001) << "the bottom edge where 0 and below are drawn";
    EXPECT_DOUBLE_EQ(log->max(), 1000);
    EXPECT_EQ(valuesOf("Reading"), (QList<double>{50, 0.1, 0.1, 20}))
        << "0 and negative readings sit on the bottom edge";
    EXPECT_EQ(valuesOf("Below 10"), (QList<double>{0.1, 0.1}));

    // The tooltip over the bottom edge still tells the true reading.
    QXYSeries* readings = series("Reading");
    // Point 2 of this series is the fifth reading fed: two went to the initial delay, then come
    // 50, 0 and -5. Its time is therefore 14:25:05. The position goes from chart to scene to view
    // coordinates, because hoverText() takes a place in the view.
    const QPointF onChart = chart()->mapToPosition(readings->points()[2], readings);
    const QPoint onView = window->chart()->mapFromScene(chart()->mapToScene(onChart));
    EXPECT_EQ(window->chart()->hoverText(onView), "31.01.2024 14:25:05: -5 mm Hg");

    // Switching back must restore 0 and -5, which shows that the raised values were only for
    // drawing and the history kept the true ones.
    control<QCheckBox>("cbLogAxis")->click();
    EXPECT_NE(qobject_cast<QValueAxis*>(valueAxis()), nullptr);
    EXPECT_EQ(valuesOf("Reading"), (QList<double>{50, 0, -5, 20}));
}

TEST_F(TrendWindowTest, LevelLinesAndWarningMarksFollowTheWarningLevel) {
    window->setWarningLevel(200);
    // Only 250 exceeds the level of 200, so it alone gets a warning mark, and with 150 as the
    // lowest reading no mark below 10 may appear.
    for (int value : {150, 250, 180})
        feed(value, value > 200 ? ReadingState::VacuumWarning : ReadingState::VacuumOk);
    window->redraw();
    EXPECT_EQ(valuesOf("Warning level"), (QList<double>{200, 200, 200}));
    EXPECT_EQ(series("Warning level")->pointLabelsFormat(), "Warning level 200 mm Hg");
    EXPECT_EQ(valuesOf("Fault threshold"), (QList<double>{10, 10, 10}));
    EXPECT_EQ(valuesOf("Above warning level"), (QList<double>{250}));
    EXPECT_TRUE(valuesOf("Below 10").isEmpty());
}

// Writes a log of one reading a second from 08:00:00 on 1 February 2024, the values falling by one
// from 760. With 300 readings the last is 461 at 08:04:59. Returns the path so that the call can
// be used directly as the log choice.
std::string writeLog(const std::string& path, const LogFormat& format, int readings) {
    DataLogFile log;
    log.create(path);
    log.write(format.header("1.0.2.7", "PV000001"));
    const QDateTime start(QDate(2024, 2, 1), QTime(8, 0, 0));
    for (int i = 0; i < readings; ++i)
        log.write(format.record(std::to_string(760 - i), start.addSecs(i)));
    log.close();
    return path;
}

TEST_F(TrendWindowTest, OpenLogShowsItWhileTheRunGoesOnThenBackToLive) {
    feed(700, ReadingState::VacuumOk);
    logChoice = QString::fromStdString(
        writeLog(dir.file("PRAVOLIX_240201_080000.txt"), {true, ';', ':'}, 300));
    openChosenLog();
    ASSERT_TRUE(boxes->errors.empty()) << boxes->errors[0];
    EXPECT_EQ(window->shownHistory().size(), 300u);
    EXPECT_EQ(control<QLabel>("lbSource")->text(), "PRAVOLIX_240201_080000.txt: 300 readings");
    EXPECT_TRUE(control<QPushButton>("btnLive")->isEnabled());
    EXPECT_EQ(valuesOf("Reading").first(), 760);

    feed(690, ReadingState::VacuumOk);
    // The reading goes into the live history although the log is on screen, and the log's 300
    // readings stay as they are.
    EXPECT_EQ(window->liveHistory().size(), 2u) << "the run's readings are still kept";
    EXPECT_EQ(window->shownHistory().size(), 300u);

    control<QPushButton>("btnLive")->click();
    // Compares addresses: back on live, the window shows the live history itself and not a copy,
    // so later readings appear in it too.
    EXPECT_EQ(&window->shownHistory(), &window->liveHistory());
    EXPECT_EQ(valuesOf("Reading"), (QList<double>{700, 690}));
    EXPECT_FALSE(control<QPushButton>("btnLive")->isEnabled());
}

TEST_F(TrendWindowTest, BadFileGivesTheMessageAndPlotsNothing) {
    logChoice = QString::fromStdString(dir.file("notes.txt"));
    writeFile(dir.file("notes.txt"), "ORVANE PRAVOLIX LOG FILE\r\nshopping list\r\n");
    openChosenLog();
    ASSERT_EQ(boxes->errors.size(), 1u);
    EXPECT_EQ(boxes->errors[0],
              "notes.txt is not a Pravolix data log: line 2 is not the data log header: "
              "\"shopping list\"");
    EXPECT_EQ(&window->shownHistory(), &window->liveHistory());
    EXPECT_TRUE(series("Reading")->points().isEmpty());
    EXPECT_FALSE(control<QPushButton>("btnLive")->isEnabled());

    logChoice = QString::fromStdString(dir.file("missing.txt"));
    openChosenLog();
    // The recorded errors add up over the test, so each further bad file raises the count by
    // exactly one.
    ASSERT_EQ(boxes->errors.size(), 2u);
    EXPECT_NE(boxes->errors[1].find("Cannot open"), std::string::npos) << boxes->errors[1];

    // A line cut off in the middle with records after it, as when its disk
    // filled and then had room again (a cut last line is no error).
    const std::string path = writeLog(dir.file("PRAVOLIX_240201_080000.txt"), {true, ';', ':'}, 5);
    const std::string whole = readFile(path);
    // The search starts before the final line end, so it finds the one that closes the line
    // before. Two characters further on, the last record begins.
    const std::string lastLine = whole.substr(whole.rfind("\r\n", whole.size() - 3) + 2);
    writeFile(path, whole.substr(0, whole.size() - 9) + "\r\n" + lastLine);
    logChoice = QString::fromStdString(path);
    openChosenLog();
    ASSERT_EQ(boxes->errors.size(), 3u);
    EXPECT_EQ(boxes->errors[2],
              "PRAVOLIX_240201_080000.txt is not a Pravolix data log: line 12 is not a reading: "
              "\"01.02.2024;08:00\"");
    EXPECT_EQ(&window->shownHistory(), &window->liveHistory());
}

TEST_F(TrendWindowTest, SavePictureAsPngAndSvg) {
    for (int value : {760, 500, 300, 120, 80}) feed(value, ReadingState::VacuumOk);
    window->redraw();
    pictureChoice = QString::fromStdString(dir.file("trend.png"));
    window->btnSavePictureClick();
    const QImage png(pictureChoice);
    ASSERT_FALSE(png.isNull());
    // The size is compared with the viewport, the area that shows the chart, and not with the
    // window, which also holds the buttons.
    EXPECT_EQ(png.size(), window->chart()->viewport()->size() * 2) << "twice the shown size";

    pictureChoice = QString::fromStdString(dir.file("trend.svg"));
    window->btnSavePictureClick();
    const std::string svg = readFile(dir.file("trend.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    // The label can be found only if the SVG holds it as text. No level is set in this test, so
    // 100 is what the window starts with on an empty store.
    EXPECT_NE(svg.find("Warning level 100 mm Hg"), std::string::npos);
    EXPECT_TRUE(boxes->errors.empty());

    pictureChoice = QString::fromStdString(unwritableFolder() + "/trend.png");
    window->btnSavePictureClick();
    ASSERT_EQ(boxes->errors.size(), 1u);
    // Finding the text at position 0 means that the message starts with it. What follows the colon
    // is left open, as the reason is not compared.
    EXPECT_EQ(boxes->errors[0].rfind("Cannot write /proc/trend.png: ", 0), 0u) << boxes->errors[0];
}

TEST_F(TrendWindowTest, RemembersGeometryAndScaleInItsOwnSection) {
    window.reset();  // gone without a close, so nothing stored yet
    QWidget mainWindow;
    mainWindow.setGeometry(50, 50, 534, 167);
    open();
    window->hide();
    // Where "beside" lands needs a real screen: the desktop test checks it.
    window->showBeside(&mainWindow);
    const QPoint placed = window->pos();
    window->hide();
    window->showBeside(&mainWindow);
    EXPECT_EQ(window->pos(), placed) << "placed once; later shows keep the place";
    window->setGeometry(300, 220, 640, 380);
    control<QCheckBox>("cbLogAxis")->click();
    window->close();
    // Reads the file itself, so the settings must have reached the disk by the time close()
    // returns.
    const std::string ini = readFile(dir.file("Pravolix.INI"));
    EXPECT_NE(ini.find("[Trend]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("LogAxis=1"), std::string::npos) << ini;

    open();
    window->hide();
    window->showBeside(&mainWindow);
    EXPECT_TRUE(control<QCheckBox>("cbLogAxis")->isChecked());
    EXPECT_EQ(window->geometry(), QRect(300, 220, 640, 380));
    EXPECT_NE(qobject_cast<QLogValueAxis*>(valueAxis()), nullptr);
}

// Gaps in an opened log: one reading a second, silent for 22 s after the
// fifth; the drawn line breaks exactly there.
TEST_F(TrendWindowTest, AnOpenedLogBreaksItsLineAtItsGap) {
    const LogFormat format{true, '\t', ':'};
    DataLogFile log;
    logChoice = QString::fromStdString(dir.file("PRAVOLIX_240131_142501.txt"));
    log.create(logChoice.toStdString());
    log.write(format.header("1.0.2.7", "PV000001"));
    // Readings 0 to 4 are at 0 to 4 seconds and reading 5 is at 27, so the step across the gap is
    // 23 seconds against one elsewhere. The break is expected at index 5, the first reading after
    // the silence.
    for (int i = 0; i < 12; ++i)
        log.write(format.record(std::to_string(700 - 10 * i), clock.addSecs(i < 5 ? i : i + 22)));
    log.close();
    openChosenLog();
    ASSERT_TRUE(boxes->errors.empty()) << boxes->errors[0];
    expectOneBreakAt(chart(), window->shownHistory(), 5);

    // Back to live: a run without gaps is one line.
    for (int value : {700, 690, 680}) feed(value, ReadingState::VacuumOk);
    control<QPushButton>("btnLive")->click();
    EXPECT_EQ(readingStretches(chart()).size(), 1);
}

TEST_F(TrendWindowTest, EachRunsInitialDelayIsAStretchOfItsOwn) {
    // Two runs pumping down, each beginning with its initial delay: nothing
    // joins the end of the first run to the second.
    for (int value : {760, 500}) feed(value, ReadingState::InitialDelay);
    for (int value : {90, 60}) feed(value, ReadingState::VacuumOk);
    // The true marks a gap before this reading. Its time is only one second after the last, so the
    // flag alone, not the clock, separates the two runs.
    window->addReading({700, "700", clock, ReadingState::InitialDelay}, true);
    clock = clock.addSecs(1);
    feed(400, ReadingState::InitialDelay);
    feed(80, ReadingState::VacuumOk);
    window->redraw();
    // The delay stretches are 760 with 500 and 700 with 400. The readings after the delay likewise
    // form two stretches, one for each run.
    EXPECT_EQ(window->chart()->delayStretches().size(), 2);
    EXPECT_EQ(window->chart()->readingStretches().size(), 2);
    for (const auto& stretch : window->chart()->delayStretches())
        EXPECT_EQ(stretch.size(), 2) << "the delay readings of one run only";
}

struct LabelCase {
    const char* name;
    int warningLevel;
    bool logarithmic;
};

// Takes the parameter through WithParamInterface because TrendWindowTest is already a gtest
// fixture; TestWithParam would bring in a second Test base.
class LevelLabels : public TrendWindowTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(LevelLabels, NeitherOverlapsNorDoublesAndBothStayOnThePlot) {
    window->setWarningLevel(static_cast<std::uint16_t>(GetParam().warningLevel));
    for (int value : {760, 300, 50, 20, 12}) feed(value, ReadingState::VacuumOk);
    if (GetParam().logarithmic) control<QCheckBox>("cbLogAxis")->click();
    window->redraw();
    QCoreApplication::processEvents();

    const QList<QGraphicsSimpleTextItem*> labels = window->chart()->levelLabels();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(),
              QStringLiteral("Warning level %1 mm Hg").arg(GetParam().warningLevel));
    EXPECT_EQ(labels[1]->text(), "Fault threshold 10 mm Hg");
    // The plot area is in the chart's coordinates and the labels' rectangles are in the scene's,
    // so it is converted before the two are compared.
    const QRectF plot = chart()->mapRectToScene(chart()->plotArea());
    for (const QGraphicsSimpleTextItem* label : labels) {
        EXPECT_TRUE(label->isVisible());
        EXPECT_TRUE(plot.contains(label->sceneBoundingRect()))
            << label->text().toStdString() << " stays on the plot";
        int copies = 0;
        // Searches the whole scene and not just levelLabels(), so a second copy of the text drawn
        // by anything else as a simple text item is counted too.
        for (const QGraphicsItem* item : window->chart()->scene()->items())
            if (const auto* text = dynamic_cast<const QGraphicsSimpleTextItem*>(item))
                copies += text->isVisible() && text->text() == label->text();
        EXPECT_EQ(copies, 1) << label->text().toStdString();
    }
    EXPECT_FALSE(labels[0]->sceneBoundingRect().intersects(labels[1]->sceneBoundingRect()));
}

// The levels are chosen for where the labels would collide or leave the plot. At 10 both lines
// coincide, at 12 they nearly touch, and at 5 their order is reversed. Zero has no place of its
// own on a logarithmic axis, and 999 lies above the highest reading, 760.
INSTANTIATE_TEST_SUITE_P(
    Table, LevelLabels,
    ::testing::Values(LabelCase{"Usual", 100, false}, LabelCase{"OnTheFaultLine", 10, false},
                      LabelCase{"JustAbove", 12, false}, LabelCase{"JustAboveLog", 12, true},
                      LabelCase{"BelowTheFaultLine", 5, true}, LabelCase{"ZeroOnLog", 0, true},
                      LabelCase{"TopEdge", 999, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrendWindowTest, EveryLegendEntryIsShownWhole) {
    // No reading is fed, so the legend must be complete even for an empty chart. A label shortened
    // to fit would no longer equal the marker's full text and would fail the comparison, at 420
    // pixels as well as at 800.
    for (int width : {800, 420}) {
        window->resize(width, 460);
        settle();
        QCoreApplication::processEvents();
        QStringList shown;
        for (const QGraphicsItem* item : window->chart()->scene()->items())
            if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item))
                if (text->isVisible()) shown.append(text->toPlainText());
        int entries = 0;
        for (const QLegendMarker* marker : chart()->legend()->markers()) {
            if (!marker->isVisible()) continue;
            ++entries;
            EXPECT_TRUE(shown.contains(marker->label()))
                << marker->label().toStdString() << " at width " << width
                << "; shown: " << shown.join(QStringLiteral(" | ")).toStdString();
        }
        EXPECT_EQ(entries, 4) << "reading, initial delay, warning and fault marks";
    }
}

TEST_F(TrendWindowTest, PictureHasATitleAndIsNamedAfterTheMonitorInTheLogFolder) {
    const QString logFolder = QString::fromStdString(dir.file("logs"));
    window->setLogFolder(logFolder);
    window->setDeviceSerial("FT1");
    for (int value : {760, 500, 300, 120, 80}) feed(value, ReadingState::VacuumOk);
    window->redraw();
    pictureChoice = QString::fromStdString(dir.file("trend.svg"));
    window->btnSavePictureClick();
    ASSERT_TRUE(boxes->errors.empty()) << boxes->errors[0];
    // The name is made of the serial number and the time of saving, 2 February 2024 at 09:30:05,
    // and not of the readings' times. It suggests PNG, while the SVG name chosen here decides what
    // is written.
    EXPECT_EQ(pictureOffered, logFolder + "/PRAVOLIX_FT1_240202_093005.png");
    const std::string svg = readFile(dir.file("trend.svg"));
    EXPECT_NE(svg.find("Pravolix S/N FT1, 31.01.2024 14:25:01 to 14:25:05, live"),
              std::string::npos);
    EXPECT_NE(svg.find("Above warning level"), std::string::npos) << "the legend entry whole";

    logChoice = QString::fromStdString(
        writeLog(dir.file("PRAVOLIX_240201_080000.txt"), {true, ';', ':'}, 60));
    openChosenLog();
    EXPECT_EQ(logFolderOffered, logFolder) << "Open log… starts where logs are written";
    window->btnSavePictureClick();
    // The live monitor's serial is still FT1, but the shown log has PV000001 in its header, and
    // that one must win in both the file name and the title.
    EXPECT_EQ(pictureOffered, logFolder + "/PRAVOLIX_PV000001_240202_093005.png")
        << "a log's picture is named after the log's monitor";
    EXPECT_EQ(chart()->title(),
              "Pravolix S/N PV000001, 01.02.2024 08:00:00 to 08:00:59, PRAVOLIX_240201_080000.txt");
}

}  // namespace
}  // namespace pravolix::test
