// Every action of every page from the keyboard: the small picture buttons'
// shortcuts, Enter in the lists and the configuration fields, the focus.
#include <QApplication>
#include <QKeySequence>
#include <QTest>

#include "MainFormFixture.h"
#include "MonitorButtonLook.h"
#include "trend/TrendInProcess.h"

namespace pravolix::test {
namespace {

// Searches the window's children at any depth by object name; a name that fits no tool button
// gives null.
QToolButton* button(const TMainForm& form, const char* name) {
    return form.findChild<QToolButton*>(QString::fromLatin1(name));
}

// Qt reports a focus widget just for the active window, so the tests that read the focus or press
// shortcuts call this first. The ASSERT inside returns from this helper alone; the calling test
// notes the failure and runs on.
void activate(TMainForm& form) {
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

TEST_F(MainFormTest, SmallButtonsTakeNoFocusAndNameTheirShortcutInTheTooltip) {
    start();
    const struct {
        const char* name;
        const char* tooltip;
    } cases[] = {
        {"sb5", "Collect vacuum data to disk (Ctrl+L)"},
        {"sb6", "Stop data collection (Ctrl+Shift+L)"},
        {"btnTrend", "Trend (Ctrl+T)"},
        {"SpeedButton2", "Refresh (F5)"},
        {"btnTrendConnect", "Trend (Ctrl+T)"},
        {"btnTrendAbout", "Trend (Ctrl+T)"},
        {"btnMailServer", "Mail server settings (Ctrl+M)"},
        {"btnPlantNetwork", "Plant network\u2026 (Ctrl+N)"},
        {"btnSaveAll", "Save all (Ctrl+S)"},
        {"btnTrendConfig", "Trend (Ctrl+T)"},
    };
    for (const auto& expected : cases) {
        const QToolButton* small = button(*form, expected.name);
        ASSERT_NE(small, nullptr) << expected.name;
        EXPECT_EQ(small->toolTip().toStdString(), expected.tooltip);
        // With no focus policy a click leaves the focus in the list or field where it was, and Tab
        // passes the button by.
        EXPECT_EQ(small->focusPolicy(), Qt::NoFocus) << expected.name;
        // Alt with a letter belongs to the large buttons' access keys.
        EXPECT_FALSE(small->shortcut()[0].keyboardModifiers() & Qt::AltModifier) << expected.name;
    }
}

// Alt+M monitors and stops again, wherever the focus is on the window; the
// tooltip names the key; no other access key of the window is Alt+M.
TEST_F(MainFormTest, AltMMonitorsAndStopsMonitoring) {
    attach({monitor("FT123456")});
    // One attached monitor is enough for start() to end connected, which the first press below
    // relies on.
    start();
    activate(*form);
    ASSERT_EQ(session().state(), MonitorState::Connected);
    const QKeySequence altM(Qt::ALT | Qt::Key_M);
    // The rows are in order of pressing: the first press starts from Connected, the second from
    // Monitoring. The second row ends where the test began, so its tooltip is also the one
    // expected before any press.
    const struct {
        MonitorState after;
        const char* caption;
        const char* tooltip;
    } presses[] = {
        {MonitorState::Monitoring, "Stop Monitor", "Stop asking the monitor for readings (Alt+M)"},
        {MonitorState::Connected, "Monitor", "Start asking the monitor for readings (Alt+M)"},
    };
    EXPECT_EQ(c().BitBtn1->toolTip().toStdString(), presses[1].tooltip);
    for (const auto& press : presses) {
        // Read afresh in each pass, since the caption changes between the two states and both
        // captions have to carry the same access key.
        EXPECT_EQ(QKeySequence::mnemonic(c().BitBtn1->text()), altM);
        // The focus goes to another button and the key to the window, so the press can't pass by
        // merely acting on the focused button.
        c().btnAbout->setFocus();
        QTest::keyClick(form.get(), Qt::Key_M, Qt::AltModifier);
        // An access key clicks the button as the mouse would, with its short animation.
        EXPECT_TRUE(QTest::qWaitFor([&] { return session().state() == press.after; }, 5000));
        // c() settles first, so the window has taken the state change before its caption and
        // tooltip are read.
        EXPECT_EQ(shownCaption(c().BitBtn1).toStdString(), press.caption);
        EXPECT_EQ(c().BitBtn1->toolTip().toStdString(), press.tooltip);
    }
    QList<QKeySequence> accessKeys;
    for (const QPushButton* large : form->findChildren<QPushButton*>())
        accessKeys.append(QKeySequence::mnemonic(large->text()));
    EXPECT_EQ(accessKeys.count(altM), 1);
    EXPECT_EQ(accessKeys.count(QKeySequence(Qt::ALT | Qt::Key_O)), 1);
    EXPECT_EQ(accessKeys.count(QKeySequence(Qt::ALT | Qt::Key_A)), 1);
}

// Two monitors leave the choice to the user, so the window starts unconnected and Monitor asks for
// a selection. Each pass builds a new window and tries one of the two lists.
TEST_F(MainFormTest, EnterInEitherListConnectsTheRowWithTheFocusFrame) {
    for (const char* list : {"lb1", "lb2"}) {
        attach({monitor("A1"), monitor("B2")});
        start();
        activate(*form);
        form->BitBtn1Click();
        ASSERT_EQ(boxes->messages, std::vector<std::string>{"Select Pravolix first"});
        boxes->messages.clear();
        EXPECT_EQ(QApplication::focusWidget(), c().lb1) << "ready for the arrow keys";
        QTest::keyClick(c().lb1, Qt::Key_Down);
        EXPECT_EQ(c().lb1->selectedRow(), 0) << "the first Down goes to the first row";
        auto* chosen = form->findChild<ListBox*>(QString::fromLatin1(list));
        chosen->setFocus();
        // For lb1 this is the second Down, from row 0 to row 1, B2. lb2 gets just this one and
        // must reach B2 too, so it has to start from the first row.
        QTest::keyClick(chosen, Qt::Key_Down);
        QTest::keyClick(chosen, Qt::Key_Return);
        settle();
        EXPECT_EQ(fake.openedSerial, "B2") << list;
        EXPECT_EQ(session().state(), MonitorState::Connected) << list;
        EXPECT_EQ(c().pc1->currentIndex(), kReadingPage);
        EXPECT_EQ(QApplication::focusWidget(), c().BitBtn1) << "the next step is Monitor";
        EXPECT_TRUE(boxes->messages.empty());
        form.reset();
    }
}

TEST_F(MainFormTest, EnterInAnEmptyListDoesNothing) {
    start();
    form->BitBtn1Click();
    QTest::keyClick(c().lb1, Qt::Key_Return);
    EXPECT_EQ(session().state(), MonitorState::NotConnected);
    EXPECT_TRUE(boxes->messages.empty()) << "no Select Pravolix first";
}

TEST_F(MainFormTest, EnterInAnyConfigurationFieldSavesAll) {
    for (const char* field : {"edDelay", "edWLevel", "cb1", "edEMName", "edEMAddress"}) {
        // The file is written anew in each pass; the pass before left 250 in it, and the check
        // below would prove nothing.
        start("[Config]\nWLevel=100\n");
        activate(*form);
        form->btnConfigClick();
        // The level is edited whichever field gets Enter, so 250 shows that the key saves more
        // than the field it was pressed in.
        c().edWLevel->setText(QStringLiteral("250"));
        auto* focused = form->findChild<QWidget*>(QString::fromLatin1(field));
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Return);
        EXPECT_EQ(session().settings().WLevel, 250) << field;
        EXPECT_NE(readFile(iniPath()).find("WLevel=250\n"), std::string::npos) << field;
        form.reset();
    }
}

TEST_F(MainFormTest, TheMakersLinkIsReachedByTabAndOpenedByEnterOrSpace) {
    start();
    activate(*form);
    ASSERT_EQ(QApplication::focusWidget(), c().BitBtn1);
    // The focus is looked up again for each press: two Tabs pass the other large buttons and the
    // third lands on the link. The picture buttons take no focus and don't count.
    for (int press = 0; press < 3; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), c().Label3) << "after the three large buttons";
    QTest::keyClick(c().Label3, Qt::Key_Return);
    QTest::keyClick(c().Label3, Qt::Key_Space);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString().toStdString(), "https://example.com/");
}

TEST_F(MainFormTest, CtrlTOpensTheTrendFromAPageWithNoMonitor) {
    attach({});
    const struct {
        const char* trendButton;
        void (TMainForm::*showPage)();
        int page;
    } pages[] = {{"btnTrendAbout", &TMainForm::btnAboutClick, kAboutPage},
                 {"btnTrendConnect", &TMainForm::BitBtn1Click, kConnectPage},
                 {"btnTrendConfig", &TMainForm::btnConfigClick, kConfigPage}};
    for (const auto& shown : pages) {
        start();
        activate(*form);
        (form.get()->*shown.showPage)();
        ASSERT_EQ(c().pc1->currentIndex(), shown.page);
        const QToolButton* trend = button(*form, shown.trendButton);
        // Free space of its page: the layout around it stays as it is.
        for (const QWidget* other :
             trend->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == trend) continue;
            EXPECT_FALSE(other->geometry().intersects(trend->geometry()))
                << other->objectName().toStdString();
        }
        // Sent to the window, not to the button, so it is the shortcut of the page on show that
        // has to answer.
        QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->trend().part() != nullptr; }, 3000))
            << shown.trendButton;
        EXPECT_TRUE(trendWindow(*form).isVisible());
        EXPECT_TRUE(boxes->errors.empty());
        form->close();
        form.reset();
    }
}

}  // namespace
}  // namespace pravolix::test
