#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "MqttPart.h"
#include "PartLoader.h"
#include "SessionControl.h"

class QLabel;
class QStatusBar;
class QWidget;

namespace pravolix {

class PlantNetworkFeed;
class ThreadInbox;

// Hands the session's events to the plant network part: each judged reading
// and every change of the monitoring's state. The publishing runs on the
// monitoring thread beside the session (`PlantNetworkFeed`); this window-side
// half shows the broker's state and opens the dialog. The part is loaded
// only when publishing is on (or the dialog is opened), so with publishing
// off nothing of it loads.
class PlantNetworkLink : public QObject {
public:
    using Loader = PartLoader<MqttPart>;
    using Factory = Loader::Factory;
    // The factory that loads the module file `path` and calls its entry point.
    static Factory fromModule(const QString& path) { return Loader::fromModule(path); }

    PlantNetworkLink(Factory make, SessionControl& control, const SettingsStore& store,
                     QStatusBar* statusBar, std::function<void(const QString&)> notice);
    // The session, and with it the feed's last send, must have ended before.
    ~PlantNetworkLink() override;

    // The dialog; a saved change takes effect at once. Raises when the part
    // cannot be loaded.
    void edit(QWidget* parent);

    // Null until the part has been loaded.
    MqttPart* part() const { return loader_.made(); }
    const QLabel* brokerLabel() const { return brokerLabel_; }

private:
    void showBroker(const QString& text);
    void startFeed();

    Loader loader_;
    bool loadable_;
    SessionControl& control_;
    const SettingsStore& store_;
    QStatusBar* statusBar_;
    QLabel* brokerLabel_ = nullptr;
    ThreadInbox* news_;       // a child, on the window's thread: the part's reports
    PlantNetworkFeed* feed_;  // lives on the monitoring thread, a child of the session
};

}  // namespace pravolix
