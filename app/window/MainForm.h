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
#include "PlantNetworkLink.h"
#include "ServiceHold.h"
#include "SessionControl.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "TrendLauncher.h"

namespace pravolix {

// The one window. Each handler runs inside `guarded`, the single place where
// an error becomes the error box. The monitoring lives in a MonitorSession on
// a thread of its own; the window sends it commands through SessionControl
// and paints the events that come back, never waiting for them.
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
    SessionControl& control() { return *control_; }
    const SessionControl& control() const { return *control_; }
    // The settings as the window last loaded or saved them.
    const pravolix::Settings& settings() const { return settings_; }
    TrendLauncher& trend() { return *trend_; }
    ServiceHold& service() { return *service_; }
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
    void paintMonitors(const std::vector<MonitorEntry>& monitors);
    // The local monitors and the service's stations in one list.
    void paintLists();
    // The first listing connects a single monitor, once both lists are in.
    void connectWhenOne();
    // Once the session has closed (or did not answer in time): the rest of the close.
    void finishClose();

    // What the session reports, painted.
    void paintConnected(const QString& serial);
    void paintState(MonitorState state);
    void paintReading(const TakenReading& reading);
    void paintLog(bool logging);
    void paintLink(LinkState link);
    void paintWarningLevel();

    // A station of the service, looked at (MainFormService.cpp).
    void wireService();
    bool attached() const { return !service_->attached().empty(); }
    // The monitor the status bar names: the attached station's or the session's.
    QString shownSerial() const;
    MonitorState shownState() const;
    void attachTo(const std::string& serial);
    // The Trend's "Open history…" offers the service's days while attached.
    void tellTrendService();
    void paintAttached(const StationView& station);
    void paintServiceReach();

    MainFormEnvironment env_;
    MainFormControls c_;
    SettingsStore store_;
    pravolix::Settings settings_;
    std::unique_ptr<SessionControl> control_;
    std::unique_ptr<TrendLauncher> trend_;
    std::unique_ptr<PlantNetworkLink> plantNetwork_;
    std::unique_ptr<ServiceHold> service_;
    // The session's last listing, and what each row of the lists stands for.
    std::vector<MonitorEntry> local_;
    bool localListed_ = false;
    struct ListedMonitor {
        std::string serial;
        bool viaService = false;
    };
    std::vector<ListedMonitor> listed_;
    bool shown_ = false;
    // The first listing connects a single monitor; the button's own connect
    // finishes its look when the session has answered.
    bool connectWhenOne_ = false;
    bool buttonConnect_ = false;
    enum class Closing { No, Asked, Done };
    Closing closing_ = Closing::No;
    ErrorGuard guard_;
    QString statusText_;
    CloseUnderModalBox closeUnderBox_{*this};
};

}  // namespace pravolix
