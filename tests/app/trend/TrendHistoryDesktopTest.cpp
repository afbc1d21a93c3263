// A station's week opened in the Trend on a real X display with a window
// manager, through "Open history…" and its dialog as a user drives them:
// the service's daily logs of one monitor with a day missing, foreign lines,
// a last record a power cut left half written and the night the clocks go
// back, holding pump-downs of which one is slow.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <map>

#include "DataLogFile.h"
#include "HistoryDialog.h"
#include "LogFormat.h"
#include "PumpDownSeries.h"
#include "RecordingBoxes.h"
#include "RunTableModel.h"
#include "RunsChart.h"
#include "RunsView.h"
#include "TempDir.h"
#include "TrendChart.h"
#include "TrendWindow.h"
#include "WindowExposed.h"

namespace pravolix::test {
namespace {

constexpr const char* kSerial = "PV000001";
constexpr std::uint16_t kWarningLevel = 100;
constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kRun = 20 * kMinute;
// The week: 21 to 27 October 2026 in Berlin, its clocks going back from
// 03:00 summer time to 02:00 in the night to Sunday the 25th.
const QDate kFirstDay(2026, 10, 21);
const QDate kMissingDay(2026, 10, 23);
const QDate kForeignDay(2026, 10, 26);
const QDate kLastDay(2026, 10, 27);

std::int64_t localMs(const QDate& day, int hour, int minute) {
    return QDateTime(day, QTime(hour, minute)).toMSecsSinceEpoch();
}

// The monitor's week, a reading a second: vented, with pump-downs five of
// them usual (a little apart from each other, as a station's are), one
// across the repeated hour, then a slow pump and a usual one.
ReadingHistory stationWeek() {
    struct Planned {
        std::int64_t start;
        PumpDownShape shape;
    };
    const std::vector<Planned> runs = {
        {localMs(kFirstDay, 9, 0), {760, 15, 60}},
        {localMs(kFirstDay, 14, 0), {760, 14, 56}},
        {localMs(QDate(2026, 10, 22), 9, 0), {760, 16, 64}},
        {localMs(QDate(2026, 10, 24), 9, 0), {760, 15, 58}},
        // 02:50 summer time (00:50 UTC) to 02:10 winter time.
        {QDateTime(QDate(2026, 10, 25), QTime(0, 50), Qt::UTC).toMSecsSinceEpoch(), {760, 15, 62}},
        {localMs(kForeignDay, 9, 0), {760, 15, 120}},
        {localMs(kLastDay, 9, 0), {760, 15, 60}}};
    ReadingHistory history;
    SeriesMaker maker(history, localMs(kFirstDay, 0, 0), 1000, kWarningLevel);
    for (const Planned& run : runs) {
        maker.hold(760, run.start - maker.now());
        maker.pumpDown(run.shape, kRun);
    }
    maker.hold(760, localMs(kLastDay.addDays(1), 0, 0) - maker.now());
    return history;
}

struct WrittenWeek {
    // The readings of the whole records written, in order.
    std::vector<ReadingHistory::Entry> readings;
    int cutLine = 0;
};

// The week as the service writes it, a file a local day, less the missing
// day; two foreign lines in one day, and the last record cut short.
WrittenWeek writeWeek(const TempDir& dir) {
    const ReadingHistory week = stationWeek();
    const LogFormat format{true, '\t', ':'};
    std::map<QDate, std::string> days;
    WrittenWeek written;
    week.forEach(0, week.size(), [&](std::size_t i, const ReadingHistory::Entry& entry) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(entry.position);
        std::string& text = days[at.date()];
        if (text.empty()) text = format.header("1.0.2.7", kSerial);
        if (at.date() == kForeignDay && at.time() == QTime(12, 0))
            text += "# pump oil changed\r\nPRAVOLIX restarted\r\n";
        text += format.record(std::to_string(entry.value), at);
        if (at.date() != kMissingDay && i + 1 < week.size()) written.readings.push_back(entry);
    });
    // The last record half written: a power cut.
    std::string& last = days[kLastDay];
    const std::size_t lastRecord = last.rfind("\r\n", last.size() - 3) + 2;
    last.resize(lastRecord + 12);
    written.cutLine = static_cast<int>(std::count(last.begin(), last.end(), '\n')) + 1;
    for (const auto& [day, text] : days) {
        if (day == kMissingDay) continue;
        DataLogFile log;
        log.create(dir.file(LogFormat::dailyFileName(kSerial, day)));
        log.write(text);
        log.close();
    }
    // Another monitor's day, the window's own log and a stranger's file.
    writeFile(dir.file(LogFormat::dailyFileName("PV000002", kLastDay)), days[kLastDay]);
    writeFile(dir.file("PRAVOLIX_261027_080000.txt"), days[kLastDay]);
    writeFile(dir.file("notes.txt"), "pump serviced\n");
    return written;
}

template <typename Widget>
Widget* child(QWidget* parent, const char* name) {
    auto* found = parent->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// What the dialog showed while it was driven.
struct DialogSeen {
    QStringList serials;
    QString reversedProblem;
    bool okWithReversedDates = true;
    bool okWithWeek = false;
};

// Drives the modal dialog from a timer, as a user: types the folder, waits
// for its monitors, tries two dates the wrong way round, then picks the
// serial and "7 days" and presses OK.
void driveHistoryDialog(QTimer& timer, const QString& folder, DialogSeen& seen) {
    QObject::connect(&timer, &QTimer::timeout, [&timer, folder, &seen] {
        auto* dialog = qobject_cast<HistoryDialog*>(QApplication::activeModalWidget());
        // Shown is enough: its keys and clicks go to its widgets, so a
        // window manager slow to activate it cannot hold the test.
        if (!dialog || !dialog->isVisible()) return;
        timer.stop();
        auto* leFolder = child<QLineEdit>(dialog, "leFolder");
        auto* serials = child<QComboBox>(dialog, "cbSerial");
        QDialogButtonBox* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        leFolder->selectAll();
        QTest::keyClicks(leFolder, folder);
        if (!QTest::qWaitFor([&] { return !dialog->listing() && serials->count() > 0; }, 30000)) {
            dialog->reject();
            return;
        }
        for (int i = 0; i < serials->count(); ++i) seen.serials << serials->itemData(i).toString();
        child<QDateEdit>(dialog, "deFrom")->setDate(kLastDay.addDays(1));
        child<QDateEdit>(dialog, "deTo")->setDate(kLastDay);
        seen.okWithReversedDates = ok->isEnabled();
        seen.reversedProblem = child<QLabel>(dialog, "lbProblem")->text();
        serials->setCurrentIndex(serials->findData(QString::fromLatin1(kSerial)));
        auto* week = child<QRadioButton>(dialog, "rbWeek");
        QTest::mouseClick(week, Qt::LeftButton, {}, QPoint(8, week->height() / 2));
        seen.okWithWeek = ok->isEnabled();
        (void)dialog->grab().save(QDir(QStringLiteral(PRAVOLIX_PICTURE_DIR))
                                      .filePath(QStringLiteral("trend-history-dialog.png")));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    timer.start(50);
}

TEST(TrendHistoryDesktop, AWeekOfDailyLogsThroughTheDialogAsOneSeriesWithItsRuns) {
    TempDir dir;
    TempDir logs;
    TempDir windowFolder;
    const WrittenWeek written = writeWeek(logs);
    SettingsStore store{dir.file("Pravolix.INI")};
    auto boxes = std::make_shared<RecordingBoxes>();
    const QString pictureDir = QStringLiteral(PRAVOLIX_PICTURE_DIR);
    QString picture;
    TrendWindow window(store, boxes,
                       {[](QWidget*, const QString&) { return QString(); },
                        [&](QWidget*, const QString&) { return picture; }},
                       ReadingHistory(), [] { return QDateTime(kLastDay, QTime(21, 0)); });
    window.setWarningLevel(kWarningLevel);
    window.setLogFolder(QString::fromStdString(windowFolder.path()));
    window.resize(1100, 720);
    window.show();
    ASSERT_TRUE(waitUntilExposed(&window));

    QTimer driver;
    DialogSeen seen;
    driveHistoryDialog(driver, QString::fromStdString(logs.path()), seen);
    QTest::mouseClick(child<QPushButton>(&window, "btnOpenHistory"), Qt::LeftButton);
    EXPECT_EQ(seen.serials, QStringList({"PV000001", "PV000002"}));
    EXPECT_FALSE(seen.okWithReversedDates);
    EXPECT_TRUE(seen.okWithWeek);
    EXPECT_EQ(seen.reversedProblem.toStdString(), "The first day comes after the last");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.loadingLog(); }, 60000));
    ASSERT_TRUE(boxes->errors.empty()) << boxes->errors[0];

    // Every whole record once, in time order; the repeated hour after the
    // first, and a gap where the day is missing, only there.
    const ReadingHistory& shown = window.shownHistory();
    ASSERT_EQ(shown.size(), written.readings.size());
    std::vector<std::size_t> gaps;
    shown.forEach(0, shown.size(), [&](std::size_t i, const ReadingHistory::Entry& entry) {
        const ReadingHistory::Entry& expected = written.readings[i];
        if (entry.position != expected.position || entry.value != expected.value) {
            ADD_FAILURE() << "reading " << i << " at " << entry.position << " is " << entry.value
                          << ", written " << expected.value << " at " << expected.position;
            return;
        }
        if (entry.gapBefore) gaps.push_back(i);
    });
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(shown.at(gaps[0]).position),
              QDateTime(kMissingDay.addDays(1), QTime(0, 0)));

    // The title names the monitor and the span; the notes the days.
    const QString title = window.chart()->chart()->title();
    EXPECT_TRUE(title.contains(kSerial)) << title.toStdString();
    EXPECT_TRUE(title.contains("2026-10-21 to 2026-10-27 (7 days)")) << title.toStdString();
    auto* notesLabel = child<QLabel>(&window, "lbNotes");
    EXPECT_TRUE(notesLabel->isVisible());
    const QString notes = notesLabel->text();
    for (const QString& note :
         {QStringLiteral("no log for 2026-10-23"), QStringLiteral("2 lines skipped in 2026-10-26"),
          QStringLiteral("1 line skipped in 2026-10-27 (line %1 cut short)").arg(written.cutLine)})
        EXPECT_TRUE(notes.contains(note)) << notes.toStdString();
    // The whole window, its notes and buttons with the chart.
    QTest::qWait(300);
    const QString windowPicture = QDir(pictureDir).filePath("trend-history.png");
    QFile::remove(windowPicture);
    EXPECT_TRUE(window.grab().save(windowPicture));
    EXPECT_GT(QFileInfo(windowPicture).size(), 10000);

    // The Runs view: seven pump-downs, the baseline's band, the slow one marked.
    auto* tabs = child<QTabWidget>(&window, "tabsView");
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    ASSERT_TRUE(window.runsViewShown());
    RunsView* view = window.runsView();
    const RunTableModel& model = view->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 7; }));
    QStringList verdicts;
    for (int row = 0; row < model.rowCount(); ++row)
        verdicts << model.data(model.index(row, RunTableModel::Verdict)).toString();
    ASSERT_EQ(verdicts.count("slow"), 1) << verdicts.join(", ").toStdString();
    const pravolix::Run& slow = model.runs().runs[model.runAt(verdicts.indexOf("slow"))];
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(shown.at(slow.first).position).date(), kForeignDay)
        << "the slow pump's day";
    EXPECT_GT(view->chart()->bandHigh().size(), 100);
    EXPECT_EQ(view->chart()->slowCurves(), 1);
    QTest::qWait(300);
    picture = QDir(pictureDir).filePath("trend-history-runs.png");
    QFile::remove(picture);
    window.btnSavePictureClick();
    EXPECT_GT(QFileInfo(picture).size(), 10000);
    EXPECT_TRUE(boxes->errors.empty()) << boxes->errors[0];
}

}  // namespace
}  // namespace pravolix::test
