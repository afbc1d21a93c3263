#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "ClickableLabel.h"
#include "FakeD2xx.h"
#include "ListBox.h"
#include "MainForm.h"
#include "MonitoringHold.h"
#include "RecordingBoxes.h"
#include "TempDir.h"

namespace pravolix::test {

// A mail sender whose calls are counted. It can be told to fail at the
// start (`failWith`), or to hold each send until the test ends it (`hold`).
class FakeWarningSender : public WarningSender {
public:
    void SendEmail(const WarningRecipient&, const std::string& text, Finished finished) override {
        sent.push_back(text);
        if (failWith) throw std::runtime_error(*failWith);
        if (hold)
            held.push_back(std::move(finished));
        else
            finished(std::nullopt);
    }
    void abandon() override {
        ++abandoned;
        held.clear();
    }
    // Ends the oldest held send with `error`, or as accepted.
    void finishHeld(const std::optional<std::string>& error = std::nullopt) {
        Finished finished = std::move(held.front());
        held.erase(held.begin());
        finished(error);
    }
    std::vector<std::string> sent;
    std::optional<std::string> failWith;
    bool hold = false;
    std::vector<Finished> held;
    int abandoned = 0;
};

// The window over a fake D2XX library, a settings file in a fresh folder,
// a clock the test sets and boxes that record. The monitoring thread is held
// (MonitoringHold): its timers never fire on their own, and the fake library,
// the clock and the sender are touched there only while the test waits, so
// they need no lock. Reading the controls or the session first lets both
// threads run what was posted (`settle`).
class MainFormTest : public ::testing::Test {
protected:
    MainFormTest();

    // Writes the settings file, then creates (and, by default, shows) the window.
    void start(const std::string& settings = "", bool show = true);
    // Device lists for the fake library.
    void attach(std::vector<FakeDevice> devices) { fake.devices = std::move(devices); }
    static FakeDevice monitor(const std::string& serial) { return {"PRAVOLIX VM-1", serial}; }

    // Lets the monitoring thread run the window's commands and the window
    // take the events that come back, until both are quiet.
    void settle();
    // The deferred boxes, once the session's errors are in.
    void showDeferredBoxes() {
        settle();
        test::showDeferredBoxes();
    }
    // Runs `work` with the session on the held monitoring thread.
    void onMonitoring(const std::function<void(MonitorSession&)>& work);
    // The session, once what was posted has run; read it only here.
    MonitorSession& session();

    // Bytes for the monitor to send, then one reception tick.
    void receive(const std::string& bytes);
    // One tick of Timer2 (a reading is taken) or of Timer1 (one is asked for).
    void tick();
    void requestTick();

    const MainFormControls& c() {
        settle();
        return form->controls();
    }
    std::string warningText() { return c().lbWarning->text().toStdString(); }
    QColor warningColour() { return c().lbWarning->palette().color(QPalette::WindowText); }
    std::string valueText() { return c().lbpHValue->text().toStdString(); }
    std::string status() { return c().sb1->currentMessage().toStdString(); }
    std::string iniPath() const { return dir.file("Pravolix.INI"); }
    std::string logPath() { return dir.file("logs/" + session().logFileName()); }

    TempDir dir;
    FakeD2xx fake;
    std::shared_ptr<RecordingBoxes> boxes = std::make_shared<RecordingBoxes>();
    // How the Trend button makes the Trend window; in this process unless a test says otherwise.
    TrendLauncher::Factory trendPart;
    FakeWarningSender* sender = nullptr;
    QDateTime clock;
    int pauses = 0;
    // Web addresses the window asked the browser to open.
    std::vector<QUrl> opened;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<MonitoringHold> hold;
};

}  // namespace pravolix::test
