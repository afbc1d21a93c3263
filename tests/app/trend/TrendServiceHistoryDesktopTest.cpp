// "Open history…" of a Trend told of a station service, on a real X display
// with a window manager, against a real pravolixd over a prepared LogDir:
// the dialog offers the service first, its days arrive as the folder would
// give them, and the service's words for a serial it never logged stand in
// the window's error box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "HistoryDialog.h"
#include "LogFormat.h"
#include "LongDataLog.h"
#include "RecordingBoxes.h"
#include "ServiceProcess.h"
#include "TempDir.h"
#include "TrendChart.h"
#include "TrendWindow.h"
#include "WindowExposed.h"

namespace pravolix::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSerial = "PV000001";

template <typename Widget>
Widget* child(QWidget* parent, const char* name) {
    auto* found = parent->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// What the dialog showed while it was driven.
struct DialogSeen {
    bool serviceChosen = false;
    bool folderEditable = true;
    QStringList serials;
    QString found;
};

// Drives the modal dialog from a timer, as a user: leaves the place as it
// is offered, picks `serial` and two dates, presses OK.
void driveDialog(QTimer& timer, const QString& serial, const DaySpan& span, DialogSeen& seen) {
    QObject::connect(&timer, &QTimer::timeout, [&timer, serial, span, &seen] {
        auto* dialog = qobject_cast<HistoryDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer.stop();
        auto* serials = child<QComboBox>(dialog, "cbSerial");
        if (!QTest::qWaitFor([&] { return !dialog->listing() && serials->count() > 0; }, 30000)) {
            dialog->reject();
            return;
        }
        seen.serviceChosen = child<QRadioButton>(dialog, "rbService")->isChecked();
        seen.folderEditable = child<QLineEdit>(dialog, "leFolder")->isEnabled();
        seen.found = child<QLabel>(dialog, "lbFolder")->text();
        seen.serials.clear();
        for (int i = 0; i < serials->count(); ++i) seen.serials << serials->itemData(i).toString();
        serials->setCurrentIndex(serials->findData(serial));
        child<QDateEdit>(dialog, "deFrom")->setDate(span.first);
        child<QDateEdit>(dialog, "deTo")->setDate(span.last);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    timer.start(50);
}

TEST(TrendServiceHistoryDesktop, TheServiceIsOfferedFirstAndItsDaysAreShownOrItsWordsTold) {
    const TempDir logs;
    const QDate today = QDate::currentDate();
    pravolix::test::writeShortDay(logs.path(), kSerial, today.addDays(-3), 40, {.foreignLine = true});
    // today - 2 is missing
    pravolix::test::writeShortDay(logs.path(), kSerial, today.addDays(-1), 20, {.foreignLine = true});
    service::test::ServiceProcess service(service::test::run(
        "[device]\ndescription = PRAVOLIX VM\nserial = PV000002\nscenario = steady\nvalue = 742\n",
        "[System]\nInterval=1000\n[Config]\nDelay=0\nWLevel=100\n[Service]\nLogDir=" +
            logs.path() + "\n"));
    ASSERT_TRUE(service.notify().waitFor("READY=1", 10s)) << service.journal();

    const TempDir dir;
    const TempDir windowFolder;
    SettingsStore store{dir.file("Pravolix.INI")};
    auto boxes = std::make_shared<RecordingBoxes>();
    TrendWindow window(store, boxes);
    window.setWarningLevel(100);
    window.setLogFolder(QString::fromStdString(windowFolder.path()));
    window.setDeviceSerial(QStringLiteral("PV000002"));
    // As the window tells it while attached: the socket and the stations
    // held, one of them never logged by this service.
    window.setStationService(QString::fromStdString(service.socketPath()),
                             {kSerial, "PV000002", "PV000009"});
    window.resize(1000, 640);
    window.show();
    ASSERT_TRUE(waitUntilExposed(&window));

    const DaySpan span{today.addDays(-3), today.addDays(-1)};
    QTimer driver;
    DialogSeen seen;
    driveDialog(driver, QString::fromLatin1(kSerial), span, seen);
    QTest::mouseClick(child<QPushButton>(&window, "btnOpenHistory"), Qt::LeftButton);
    EXPECT_TRUE(seen.serviceChosen);
    EXPECT_FALSE(seen.folderEditable);
    EXPECT_EQ(seen.serials, QStringList({"PV000001", "PV000002", "PV000009"}));
    EXPECT_EQ(seen.found.toStdString(), "The station service holds 3 stations");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.loadingLog(); }, 60000));
    ASSERT_TRUE(boxes->errors.empty()) << boxes->errors[0];

    StationDaysQuery query{logs.path(), kSerial, span, 100};
    const auto direct = readStationDays(query);
    ASSERT_TRUE(direct);
    const ReadingHistory& shown = window.shownHistory();
    ASSERT_EQ(shown.size(), static_cast<std::size_t>((40 + 20) * 60));
    ASSERT_EQ(shown.size(), direct->history.size());
    EXPECT_EQ(shown.at(0).position, direct->history.at(0).position);
    EXPECT_EQ(shown.at(shown.size() - 1).position,
              direct->history.at(shown.size() - 1).position);
    const QString title = window.chart()->chart()->title();
    EXPECT_TRUE(title.contains(kSerial)) << title.toStdString();
    const QString notes = child<QLabel>(&window, "lbNotes")->text();
    for (const QString& note :
         {QStringLiteral("no log for %1").arg(today.addDays(-2).toString(Qt::ISODate)),
          QStringLiteral("1 line skipped in %1").arg(today.addDays(-3).toString(Qt::ISODate))})
        EXPECT_TRUE(notes.contains(note)) << notes.toStdString();

    // A station the service holds but never logged: its words, the view kept.
    QTimer secondDriver;
    driveDialog(secondDriver, QStringLiteral("PV000009"), span, seen);
    QTest::mouseClick(child<QPushButton>(&window, "btnOpenHistory"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes->errors.empty(); }, 60000));
    EXPECT_NE(boxes->errors[0].find("no station PV000009"), std::string::npos) << boxes->errors[0];
    EXPECT_EQ(window.shownHistory().size(), direct->history.size());
}

}  // namespace
}  // namespace pravolix::test
