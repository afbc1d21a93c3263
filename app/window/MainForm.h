#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CloseUnderModalBox.h"
#include "ErrorGuard.h"
#include "MainFormControls.h"
#include "MainFormEnvironment.h"
#include "MonitorSession.h"
#include "PlantNetworkLink.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "TrendLauncher.h"

namespace pravolix {

// The one window. Each handler runs inside `guarded`, the single place where
// an error becomes the error box; the monitoring lives in MonitorSession,
// whose events the window paints.
class TMainForm : public QWidget {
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
    void lbKeyEnter();
    void BitBtn1Click();
    void Timer1Timer();
    void Timer2Timer();
    void sb5Click();
    void sb6Click();
    void btnSaveAllClick();
    void btnMailServerClick();
    void btnPlantNetworkClick();
    void btnTrendClick();

    void ListMonitors();
    void USBConnect();

    // Runs `handler` in the window's error guard, deferred: an error it
    // raises ends it and becomes the error box once no handler is running,
    // so both timers keep firing under it.
    void guarded(const std::function<void()>& handler);
    // The error box for `message`, deferred the same way. While a box with
    // the same text waits or stands, the failure is counted in the status
    // bar instead of boxed again.
    void showErrorLater(const QString& message);

    const MainFormControls& controls() const { return c_; }
    MonitorSession& session() { return session_; }
    const MonitorSession& session() const { return session_; }
    TrendLauncher& trend() { return *trend_; }
    PlantNetworkLink& plantNetwork() { return *plantNetwork_; }

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The status bar: the connection's text, then the count of a repeated
    // failure while its box stands.
    void showStatus(const QString& text);
    void paintStatus();
    void keepListsInStep(const ListBox* from, ListBox* to);
    void wireHandlers();
    void wireSession();

    // What the session reports, painted.
    void paintConnected(const QString& serial);
    void paintState(MonitorState state);
    void paintReading(const TakenReading& reading);
    void paintUnjudgedReading(const QString& text);
    void paintLog(bool logging);
    void paintLink(LinkState link);
    void paintWarningLevel();

    MainFormEnvironment env_;
    MainFormControls c_;
    SettingsStore store_;
    MonitorSession session_;
    std::unique_ptr<TrendLauncher> trend_;
    std::unique_ptr<PlantNetworkLink> plantNetwork_;
    bool shown_ = false;
    ErrorGuard guard_;
    QString statusText_;
    CloseUnderModalBox closeUnderBox_{*this};
};

}  // namespace pravolix
