/*
 * Opens, uses and closes the main window over a fake device library, with boxes recorded instead
 * of shown. Devices and failures are set before start(), because the window lists the monitors
 * while starting and connects by itself only when it finds exactly one. Errors may be held back,
 * so tests call showDeferredBoxes() before they judge the recorded lists. Several tests build a
 * second window over the same folder, or build one by hand when they need another environment.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QTest>

#include "D2xxLibrary.h"
#include "MainFormFixture.h"
#include "MonitorButtonLook.h"

namespace pravolix::test {
namespace {

// The tests rely on these indexes: 0 once a monitor is connected, 1 for connecting, 2 for the
// about page and 3 for the configuration.
int page(const MainFormControls& c) { return c.pc1->currentIndex(); }

// A button pressed by its access key clicks after its short press animation;
// true once the page shown is `expected`.
bool pressAccessKey(TMainForm& window, Qt::Key key, int expected) {
    QTest::keyClick(&window, key, Qt::AltModifier);
    // The wait keeps the event loop turning, which the delayed click needs; after 3 s on another
    // page the result is false.
    return QTest::qWaitFor([&] { return page(window.controls()) == expected; }, 3000);
}

TEST_F(MainFormTest, NoSettingsNoMonitorOpensOnTheAboutPage) {
    start();
    EXPECT_EQ(form->windowTitle().toStdString(), "Pravolix");
    EXPECT_EQ(form->size(), QSize(534, 167));
    EXPECT_EQ(form->pos(), QPoint(50, 50));
    EXPECT_EQ(page(c()), 2);
    EXPECT_EQ(c().Label1->text().toStdString(), "Pravolix");
    EXPECT_EQ(c().lbVersion->text().toStdString(), "Version: 1.0.2.7");
    EXPECT_EQ(c().Label3->text().toStdString(), "example.com");
    EXPECT_EQ(status(), "Pravolix not connected");
    EXPECT_EQ(c().BitBtn1->text().toStdString(), "&Connect");
    EXPECT_EQ(c().edDelay->text().toStdString(), "60");
    EXPECT_EQ(c().edWLevel->text().toStdString(), "100");
    EXPECT_FALSE(c().cb1->isChecked());
    EXPECT_TRUE(c().edEMName->text().isEmpty());
    EXPECT_TRUE(c().edEMAddress->text().isEmpty());
    EXPECT_FALSE(c().sb5->isEnabled());
    EXPECT_FALSE(c().sb6->isEnabled());
    EXPECT_EQ(session().timer1().period(), 1000u);
    EXPECT_FALSE(session().timer1().enabled());
    EXPECT_FALSE(session().timer2().enabled());
    // Without this call an empty error list would prove little, since a box could still be
    // waiting.
    showDeferredBoxes();
    EXPECT_TRUE(boxes->errors.empty());
    EXPECT_TRUE(boxes->messages.empty());
}

TEST_F(MainFormTest, SettingsFillTheConfigurationPage) {
    start(
        "[Window]\nMFTop=-20\nMFLeft=30\n[Config]\nDelay=-1\nWLevel=70000\nUseEM=1\n"
        "EMName=Ann \xE9\nEMAdd=ann@example.org\n");
    EXPECT_EQ(form->pos(), QPoint(30, -20));
    // Both numbers keep only their low 16 bits: -1 becomes 65535, and 70000 - 65536 leaves 4464.
    EXPECT_EQ(c().edDelay->text().toStdString(), "65535");
    EXPECT_EQ(c().edWLevel->text().toStdString(), "4464");
    EXPECT_TRUE(c().cb1->isChecked());
    // The settings file holds the accented letter as the single byte E9, which has to be read as
    // Latin-1.
    EXPECT_EQ(c().edEMName->text(), QString::fromLatin1("Ann \xE9"));
    EXPECT_EQ(c().edEMAddress->text().toStdString(), "ann@example.org");
}

TEST_F(MainFormTest, BadSeparatorIsShownAndTheOtherSettingsStayLoaded) {
    start("[System]\nInterval=250\nSeparator=#x\n[Config]\nDelay=5\nWLevel=300\n");
    showDeferredBoxes();
    // The bad value stops neither the Interval before it nor the [Config] values after it from
    // loading; it costs one box and the choice of the about page.
    ASSERT_EQ(boxes->errors, std::vector<std::string>{"'x' is not a valid integer value"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(page(c()), 0) << "the about page was not selected";
    EXPECT_EQ(session().timer1().period(), 250u);
    EXPECT_EQ(c().edDelay->text().toStdString(), "5");
    EXPECT_EQ(c().edWLevel->text().toStdString(), "300");

    form->btnSaveAllClick();
    EXPECT_NE(readFile(iniPath()).find("WLevel=300"), std::string::npos)
        << "Save all writes back what was loaded, not zeros";
}

TEST_F(MainFormTest, OneMonitorIsConnectedAtStart) {
    attach({monitor("FT123456")});
    start();
    EXPECT_EQ(page(c()), 0);
    EXPECT_EQ(valueText(), "---");
    EXPECT_EQ(shownCaption(c().BitBtn1).toStdString(), "Monitor");
    EXPECT_EQ(status(), "Pravolix S/N FT123456 connected");
    EXPECT_EQ(c().lb1->selectedRow(), 0);
    EXPECT_EQ(c().lb2->selectedRow(), 0);
    EXPECT_EQ(session().state(), MonitorState::Connected);
    EXPECT_TRUE(c().sb5->isEnabled());
    EXPECT_TRUE(session().timer2().enabled());
    // Connecting starts timer2 alone; timer1 stays off, as Monitor has not been pressed.
    EXPECT_FALSE(session().timer1().enabled());
    EXPECT_EQ(fake.openedSerial, "FT123456");
    EXPECT_EQ(fake.wire, "S20\rV\r");
}

TEST_F(MainFormTest, OneMonitorThatCannotBeOpenedLeavesTheAboutPage) {
    attach({monitor("FT1")});
    // Any status but 0 is a failure in this library, so the monitor is listed but cannot be
    // opened.
    fake.openStatus = 3;
    start();
    EXPECT_EQ(page(c()), 2);
    EXPECT_EQ(c().BitBtn1->text().toStdString(), "&Connect");
    // The row is selected although the open failed, so the selection alone does not mean a
    // connection.
    EXPECT_EQ(c().lb1->selectedRow(), 0);
    EXPECT_EQ(c().lb2->selectedRow(), 0);
    EXPECT_EQ(status(), "Pravolix not connected");
    EXPECT_EQ(session().state(), MonitorState::NotConnected);
    EXPECT_TRUE(fake.wire.empty());
    showDeferredBoxes();
    EXPECT_TRUE(boxes->errors.empty());
}

TEST_F(MainFormTest, TwoMonitorsAreListedAndNotConnected) {
    attach({monitor("A1"), {"FT232R USB UART", "X9"}, {"MY PRAVOLIX 2", "B2"}});
    start();
    EXPECT_EQ(page(c()), 2);
    ASSERT_EQ(c().lb1->count(), 2);
    ASSERT_EQ(c().lb2->count(), 2);
    // Row 1 is the third device, because the FT232R in between is left out. A row number is
    // therefore not a device number, and the serial number has to come from the same row.
    EXPECT_EQ(c().lb1->item(1)->text().toStdString(), "MY PRAVOLIX 2");
    EXPECT_EQ(c().lb2->item(1)->text().toStdString(), "B2");
    EXPECT_EQ(c().lb1->selectedRow(), -1);
    EXPECT_EQ(c().lb2->selectedRow(), -1);
    EXPECT_EQ(session().state(), MonitorState::NotConnected);
}

// The start chooses its table and lists the monitors once, opening none.
TEST_F(MainFormTest, StartWithTwoMonitorsMakesExactlyTheListingCalls) {
    attach({monitor("A1"), {"FT232R USB UART", "X9"}, {"MY PRAVOLIX 2", "B2"}});
    const d2xx::Functions chosen = d2xx::chooseFunctions(fake.functions(), {}, false);
    ASSERT_EQ(chosen.OpenEx, fake.functions().OpenEx);
    start();
    // ElementsAre fixes both order and number: one call for the count, two for each listed monitor
    // and a single one for the FT232R between them, six in all. An extra call or an open would
    // fail here.
    EXPECT_THAT(fake.calls,
                ::testing::ElementsAre(
                    "ListDevices(count,null,0x80000000)", "ListDevices(0,buffer,0x40000002)",
                    "ListDevices(0,buffer,0x40000001)", "ListDevices(1,buffer,0x40000002)",
                    "ListDevices(2,buffer,0x40000002)", "ListDevices(2,buffer,0x40000001)"));
}

QPoint rowCentre(const ListBox* list, int row) {
    // The point is in the viewport's coordinates, so clicks must go to the list's viewport and not
    // to the list itself.
    return list->visualItemRect(list->item(row)).center();
}

// Whatever moves one list's selection moves the other's: mouse, keys, typing,
// and a click below the rows. The keyboard is a mend: with only one list
// moved, Connect opened the monitor of a row the Name list did not show.
TEST_F(MainFormTest, BothListsAlwaysShowTheSameRow) {
    attach({{"PRAVOLIX A", "A1"}, {"PRAVOLIX B", "B2"}, {"PRAVOLIX C", "C3"}});
    start();
    // Brings up the page with the lists. Its message is dropped so that the check at the end sees
    // only what the last Connect says, and the events are processed so that the rows are laid out
    // before their positions are used.
    form->BitBtn1Click();
    boxes->messages.clear();
    QApplication::processEvents();
    ListBox* lb1 = c().lb1;
    ListBox* lb2 = c().lb2;
    auto shown = [&] { return std::pair(lb1->selectedRow(), lb2->selectedRow()); };
    using Rows = std::pair<int, int>;

    QTest::mouseClick(lb2->viewport(), Qt::LeftButton, {}, rowCentre(lb2, 2));
    EXPECT_EQ(shown(), Rows(2, 2)) << "click on a serial number";
    QTest::mouseClick(lb1->viewport(), Qt::RightButton, {}, rowCentre(lb1, 0));
    EXPECT_EQ(shown(), Rows(0, 0)) << "any mouse button";
    QTest::keyClick(lb1, Qt::Key_Down);
    EXPECT_EQ(shown(), Rows(1, 1)) << "arrow key in the Name list";
    QTest::keyClick(lb2, Qt::Key_End);
    EXPECT_EQ(shown(), Rows(2, 2)) << "End in the S/N list";
    QTest::keyClick(lb1, Qt::Key_Home);
    EXPECT_EQ(shown(), Rows(0, 0)) << "Home";
    // Starting from row 0, the letter finds B2 in row 1. The names all begin with P, so only the
    // serial number list can answer to it.
    QTest::keyClicks(lb2, "B");
    EXPECT_EQ(shown(), Rows(1, 1)) << "typing a serial number's first letter";

    const QPoint belowTheRows(20, lb1->viewport()->height() - 4);
    QTest::mouseClick(lb1->viewport(), Qt::LeftButton, {}, belowTheRows);
    const Rows afterBlank = shown();
    // Whether such a click clears the selection or keeps a row is left open; the two lists only
    // have to agree.
    EXPECT_EQ(afterBlank.first, afterBlank.second) << "click below the rows";

    form->BitBtn1Click();
    showDeferredBoxes();
    // front() is evaluated only if the check fails, and then the list has an entry.
    EXPECT_TRUE(boxes->errors.empty()) << boxes->errors.front();
    // Follows whichever result the blank click gave: with no row Connect asks for one, otherwise
    // it opens the serial number shown in that row.
    if (afterBlank.first < 0) {
        EXPECT_EQ(boxes->messages, std::vector<std::string>{"Select Pravolix first"});
    } else {
        EXPECT_EQ(fake.openedSerial, lb2->item(afterBlank.first)->text().toStdString());
    }
}

TEST_F(MainFormTest, ConnectOpensTheMonitorOfTheRowChosenByKeyboard) {
    attach({monitor("A1"), monitor("B2")});
    start();
    form->BitBtn1Click();
    boxes->messages.clear();
    QTest::mouseClick(c().lb1->viewport(), Qt::LeftButton, {}, rowCentre(c().lb1, 0));
    // Moves from A1 in row 0 to B2 in row 1; a connect that remembered the mouse click would open
    // A1.
    QTest::keyClick(c().lb1, Qt::Key_Down);
    form->BitBtn1Click();
    settle();
    EXPECT_EQ(fake.openedSerial, "B2");
    EXPECT_EQ(status(), "Pravolix S/N B2 connected");
}

TEST_F(MainFormTest, RefreshListsAgainWithoutConnecting) {
    start();
    attach({monitor("LATE1")});
    form->SpeedButton2Click();
    EXPECT_EQ(c().lb1->count(), 1);
    EXPECT_EQ(c().lb2->item(0)->text().toStdString(), "LATE1");
    // One monitor would be connected at start, but a refresh only lists it and selects nothing.
    EXPECT_EQ(c().lb1->selectedRow(), -1);
    EXPECT_EQ(session().state(), MonitorState::NotConnected);

    attach({});
    form->SpeedButton2Click();
    // An empty listing has to clear the old rows, or LATE1 would still be offered.
    EXPECT_EQ(c().lb1->count(), 0);
    EXPECT_EQ(c().lb2->count(), 0);
}

TEST_F(MainFormTest, NavigationAndAccessKeys) {
    start();
    form->activateWindow();
    // Qt delivers shortcuts only to the active window, so the keys below would be lost without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_EQ(c().btnConfig->shortcut().toString().toStdString(), "Alt+O");
    EXPECT_TRUE(pressAccessKey(*form, Qt::Key_O, 3));
    EXPECT_TRUE(pressAccessKey(*form, Qt::Key_A, 2));
    c().edEMName->setText("typed");
    QTest::mouseClick(c().btnConfig, Qt::LeftButton);
    EXPECT_EQ(page(c()), 3);
    // Text typed but not saved survives a change of page.
    EXPECT_EQ(c().edEMName->text().toStdString(), "typed");
    EXPECT_TRUE(pressAccessKey(*form, Qt::Key_C, 1))
        << "Connect while not connected shows the connect page";
}

TEST_F(MainFormTest, AboutPageOpensTheMakersPage) {
    start();
    QTest::mouseClick(c().Label3, Qt::LeftButton);
    QTest::mouseClick(c().Image1, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString().toStdString(), "https://example.com/");
    // The label and the picture open the same address, once per click.
    EXPECT_EQ(opened[1], opened[0]);
}

TEST_F(MainFormTest, CloseStopsEverythingAndStoresThePosition) {
    attach({monitor("FT1")});
    start("[Window]\nMFTop=-20\nMFLeft=-7\n; keep me\n");
    form->BitBtn1Click();
    form->sb5Click();
    ASSERT_TRUE(session().logging());
    form->close();
    EXPECT_FALSE(session().timer1().enabled());
    EXPECT_FALSE(session().timer2().enabled());
    // Close has to be the last call the library gets; a request after it would use a closed
    // monitor.
    EXPECT_EQ(fake.calls.back(), "Close");
    EXPECT_FALSE(session().logging());
    // The window was not moved, so writing its position gives back the same text, with the comment
    // line kept.
    EXPECT_EQ(readFile(iniPath()), "[Window]\nMFTop=-20\nMFLeft=-7\n; keep me\n");
    showDeferredBoxes();
    EXPECT_TRUE(boxes->errors.empty());

    // The first window has to be gone before the second reads the position it stored.
    form.reset();
    start();
    EXPECT_EQ(form->pos(), QPoint(-7, -20)) << "the next start uses the stored position";
}

TEST_F(MainFormTest, CloseRunsEveryStepWhenTheSettingsCannotBeWritten) {
    attach({monitor("FT1")});
    start();
    // A settings "folder" that is a file: the write fails even for root.
    MainFormEnvironment env;
    env.d2xx = fake.functions();
    env.iniPath = dir.file("Pravolix.INI/inside.INI");
    env.boxes = boxes;
    // Has to be done before the second window is made, as its settings path leads through this
    // file.
    writeFile(iniPath(), "x");
    form.reset();
    form = std::make_unique<TMainForm>(std::move(env));
    form->show();
    ASSERT_EQ(session().state(), MonitorState::Connected);
    // Drops the calls of both starts, so the list below holds the close alone.
    fake.calls.clear();
    form->close();
    settle();
    // The failed write must not keep the monitor open, nor close it twice.
    EXPECT_EQ(fake.calls, std::vector<std::string>{"Close"});
    ASSERT_EQ(boxes->errors.size(), 1u) << "shown by the close itself, before the window goes";
    EXPECT_EQ(boxes->errors[0], "Unable to write to " + dir.file("Pravolix.INI/inside.INI"));
}

TEST_F(MainFormTest, LibraryFailingEveryCallListsNothing) {
    attach({monitor("A1")});
    // Set before the start, so even the first question, how many devices there are, fails.
    fake.everyCallStatus = 4;
    start();
    form->SpeedButton2Click();
    form->BitBtn1Click();
    EXPECT_EQ(c().lb1->count(), 0);
    EXPECT_EQ(c().lb2->count(), 0);
    EXPECT_EQ(session().state(), MonitorState::NotConnected);
    form->close();
    showDeferredBoxes();
    EXPECT_TRUE(boxes->errors.empty());
    // Connect stays silent too: a failing library looks like one without monitors.
    EXPECT_TRUE(boxes->messages.empty());
}

TEST_F(MainFormTest, MissingLibraryListsNothing) {
    // The function table is left as the environment makes it, so listing, connecting and closing
    // all have to cope without a library.
    MainFormEnvironment env;
    env.iniPath = iniPath();
    env.boxes = boxes;
    form = std::make_unique<TMainForm>(std::move(env));
    form->show();
    form->SpeedButton2Click();
    form->BitBtn1Click();
    EXPECT_EQ(c().lb1->count(), 0);
    EXPECT_EQ(session().state(), MonitorState::NotConnected);
    form->close();
    showDeferredBoxes();
    EXPECT_TRUE(boxes->errors.empty());
}

}  // namespace
}  // namespace pravolix::test
