/*
 * Builds the window's side of the publishing link and ties it to the feed on the monitoring
 * thread. Calls to the feed go through control_.onSession, and the part's reports come back
 * through news_, so neither side touches the other's objects directly. The part is made on first
 * need, by the feed's start or by edit().
 */
#include "PlantNetworkLink.h"

#include <QLabel>
#include <QStatusBar>
#include <QThread>
#include <stdexcept>

#include "PlantNetworkFeed.h"
#include "ThreadInbox.h"

namespace pravolix {
namespace {

// The part publishes from the monitoring thread, so its own timers and
// queued news must live there, whichever thread first needed it.
PlantNetworkLink::Factory onThread(PlantNetworkLink::Factory make, QThread* thread) {
    // An empty factory stays empty; wrapped, it would pass for a usable one.
    if (!make) return {};
    return [make = std::move(make), thread] {
        std::unique_ptr<MqttPart> part = make();
        // Qt lets an object be moved only from the thread it lives in, so the move comes right
        // after make(), on the same thread.
        if (auto* object = dynamic_cast<QObject*>(part.get())) object->moveToThread(thread);
        return part;
    };
}

}  // namespace

// onThread gets a copy of make, so loadable_ can still test the original; moving it there could
// leave loadable_ false.
PlantNetworkLink::PlantNetworkLink(Factory make, SessionControl& control,
                                   const SettingsStore& store, QStatusBar* statusBar,
                                   std::function<void(const QString&)> notice)
    : loader_(onThread(make, control.monitoringThread().thread())),
      loadable_(static_cast<bool>(make)),
      control_(control),
      store_(store),
      statusBar_(statusBar),
      news_(new ThreadInbox(this)) {
    MqttPart::Reports reports;
    // Called on the monitoring thread: the window paints them when it can.
    reports.status = [this](const QString& text) {
        news_->post([this, text] { showBroker(text); });
    };
    reports.notice = [this, notice = std::move(notice)](const QString& text) {
        news_->post([notice, text] { notice(text); });
    };
    feed_ = new PlantNetworkFeed(loader_, loadable_, store_, std::move(reports));
    // Moved while it has no parent, since Qt refuses to move a child; the session becomes its
    // parent only once both live on the same thread.
    feed_->moveToThread(control.monitoringThread().thread());
    control_.onSession([feed = feed_](MonitorSession& session) {
        feed->setParent(&session);
        feed->follow(session);
    });
}

PlantNetworkLink::~PlantNetworkLink() = default;

void PlantNetworkLink::showBroker(const QString& text) {
    // The panel is created by the first report, so the status bar has none before that.
    if (!brokerLabel_) {
        brokerLabel_ = new QLabel(statusBar_);
        brokerLabel_->setObjectName(QStringLiteral("lbBroker"));
        statusBar_->addPermanentWidget(brokerLabel_);
    }
    brokerLabel_->setText(text);
    brokerLabel_->setVisible(!text.isEmpty());
}

void PlantNetworkLink::startFeed() {
    control_.onSession([feed = feed_](MonitorSession&) { feed->start(); });
}

void PlantNetworkLink::edit(QWidget* parent) {
    if (!loadable_) throw std::runtime_error("The plant network part of Pravolix is not built in");
    if (!loader_.part().editPlantNetwork(parent, store_, control_.deviceSerial().toStdString()))
        return;
    // Without a connection nothing needs restarting: the next connect runs the feed's start(),
    // which reads the saved settings.
    if (control_.state() != MonitorState::NotConnected) startFeed();
}

}  // namespace pravolix
