#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "MonitorSession.h"
#include "MqttPart.h"
#include "PartLoader.h"

class QLabel;
class QStatusBar;
class QWidget;

namespace pravolix {

// Hands the session's events to the plant network part: each judged reading
// and every change of the monitoring's state. The part is loaded only when
// publishing is on (or the dialog is opened), so with publishing off nothing
// of it loads.
class PlantNetworkLink : public QObject {
public:
    using Factory = PartLoader<MqttPart>::Factory;
    // The factory that loads the module file `path` and calls its entry point.
    static Factory fromModule(const QString& path) {
        return PartLoader<MqttPart>::fromModule(path);
    }

    PlantNetworkLink(Factory make, MonitorSession& session, const SettingsStore& store,
                     QStatusBar* statusBar, std::function<void(const QString&)> notice);
    // Sends what waits, for at most 2 s.
    ~PlantNetworkLink() override;

    // The dialog; a saved change takes effect at once. Raises when the part
    // cannot be loaded.
    void edit(QWidget* parent);

    // The state topic's text for the session as it stands.
    static std::string stateName(MonitorState state, LinkState link, bool requesting);

    // Null until the part has been loaded.
    MqttPart* part() const { return part_.get(); }
    const QLabel* brokerLabel() const { return brokerLabel_; }

private:
    void start();
    void publishState();
    MqttPart& loadedPart();

    Factory make_;
    MonitorSession& session_;
    const SettingsStore& store_;
    QStatusBar* statusBar_;
    std::function<void(const QString&)> notice_;
    QLabel* brokerLabel_ = nullptr;
    std::unique_ptr<MqttPart> part_;
    bool requesting_ = false;
};

}  // namespace pravolix
