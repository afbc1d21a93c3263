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
// a clock the test sets and boxes that record.
class MainFormTest : public ::testing::Test {
protected:
    MainFormTest();

    // Writes the settings file, then creates (and, by default, shows) the window.
    void start(const std::string& settings = "", bool show = true);
    // Device lists for the fake library.
    void attach(std::vector<FakeDevice> devices) { fake.devices = std::move(devices); }
    static FakeDevice monitor(const std::string& serial) { return {"PRAVOLIX VM-1", serial}; }

    // Bytes for the monitor to send, then one reception tick.
    void receive(const std::string& bytes);
    void tick() { form->Timer2Timer(); }

    const MainFormControls& c() const { return form->controls(); }
    std::string warningText() const { return c().lbWarning->text().toStdString(); }
    QColor warningColour() const { return c().lbWarning->palette().color(QPalette::WindowText); }
    std::string valueText() const { return c().lbpHValue->text().toStdString(); }
    std::string status() const { return c().sb1->currentMessage().toStdString(); }
    std::string iniPath() const { return dir.file("Pravolix.INI"); }
    std::string logPath() const { return dir.file("logs/" + form->session().logFileName()); }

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
};

}  // namespace pravolix::test
