/*
 * Joins the window's controls to the port, the receiver, the evaluator, the data log and the
 * settings store. Timer1 sends the requests, and Timer2 collects what the receiver has and passes
 * a finished reading to the evaluator. The evaluator answers through the privately inherited
 * ReadingOutputs, so it reaches the window only by that narrow set of calls. MonitorState decides
 * what the main button does next.
 */
#pragma once

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "D2XXUnit.h"
#include "DataLogFile.h"
#include "LogFormat.h"
#include "MainFormControls.h"
#include "MainFormEnvironment.h"
#include "MonitorPort.h"
#include "MonitorReceiver.h"
#include "PeriodicTimer.h"
#include "ReadingEvaluator.h"
#include "Settings.h"
#include "SettingsStore.h"

namespace pravolix {

// The one window. Each handler runs inside `guarded`, the single place where
// an error becomes the error box; the logic lives in the plain classes.
class TMainForm : public QWidget, private ReadingOutputs {
public:
    explicit TMainForm(MainFormEnvironment environment);
    ~TMainForm() override;

    void FormCreate();
    void FormShow();
    void FormClose();
    void btnConfigClick();
    void btnAboutClick();
    void Label3Click();
    void Image1Click();
    void SpeedButton2Click();
    void lb1MouseDown();
    void lb2MouseDown();
    void BitBtn1Click();
    void Timer1Timer();
    void Timer2Timer();
    void sb5Click();
    void sb6Click();
    void btnSaveAllClick();
    void btnMailServerClick();

    void ListMonitors();
    // Needs a selected row in lb2 and raises without one. It has no guard of its own, so call it
    // from inside guarded.
    void USBConnect();

    // Shows the error box for `message` once the running handler has returned,
    // so both timers keep firing while the box is up; one box per call.
    void showErrorLater(const QString& message);

    const MainFormControls& controls() const { return c_; }
    // The member Settings hides the type of the same name inside this class, hence the qualified
    // name.
    const pravolix::Settings& settings() const { return Settings; }
    const ReadingEvaluator& evaluator() const { return evaluator_; }
    std::uint16_t monitorState() const { return MonitorState; }
    const std::string& deviceSerial() const { return DeviceSerial; }
    bool logging() const override { return log_.isOpen(); }
    const std::string& logFileName() const { return LogFileName; }
    const PeriodicTimer& timer1() const { return Timer1; }
    const PeriodicTimer& timer2() const { return Timer2; }
    MonitorReceiver& receiver() { return receiver_; }

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void guarded(const std::function<void()>& handler);
    void showPendingErrors();
    void keepListsInStep(const ListBox* from, ListBox* to);
    void wireHandlers();
    LogFormat logFormat() const;
    void startMonitoring();
    void stopMonitoring();

    void showReadingText(const std::string& text) override;
    void writeLogRecord(const std::string& text) override;
    void showState(ReadingState state) override;
    void stopRequests() override;

    // Declaration order matters from here on: store_ and unit_ are built from env_, port_ from
    // unit_, and receiver_ from port_. Moving one above what it uses would build it from a member
    // not yet constructed.
    MainFormEnvironment env_;
    MainFormControls c_;
    SettingsStore store_;
    D2XXUnit unit_;
    MonitorPort port_;
    MonitorReceiver receiver_;
    ReadingEvaluator evaluator_;
    DataLogFile log_;
    PeriodicTimer Timer1;
    PeriodicTimer Timer2;
    std::unique_ptr<WarningSender> sender_;

    pravolix::Settings Settings;
    // 0 before a connection, 1 when connected, 2 while monitoring; stopping goes back to 1, not 0.
    std::uint16_t MonitorState = 0;
    // Empty until USBConnect runs, which sets it before it tries to open the port.
    std::string DeviceSerial;
    // The bare name without the folder; it stays set after the log is closed.
    std::string LogFileName;
    bool shown_ = false;
    QStringList pendingErrors_;
    int runningHandlers_ = 0;
};

}  // namespace pravolix
