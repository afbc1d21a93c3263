/*
 * Passes a monitoring session's events on to the publishing part. After follow() has hooked up the
 * session, its connected signal runs start(), which loads the part if needed and starts it with
 * the stored settings. Until start() has set part_, readings and state changes are dropped.
 */
#include "PlantNetworkFeed.h"

#include <exception>

#include "SessionRuns.h"

namespace pravolix {

PlantNetworkFeed::PlantNetworkFeed(PartLoader<MqttPart>& loader, bool loadable,
                                   const SettingsStore& store, MqttPart::Reports reports)
    : loader_(loader), loadable_(loadable), store_(store), reports_(std::move(reports)) {}

// The feed is a child of the session, so this can run while the session is being destroyed: fixed
// values go out, and session_ is not read.
PlantNetworkFeed::~PlantNetworkFeed() {
    if (!part_) return;
    part_->publishState(true, LinkState::Answering, false);
    part_->finish();
}

void PlantNetworkFeed::follow(MonitorSession& session) {
    session_ = &session;
    // After the connect command has ended, as the window's first frame once was.
    connect(
        &session, &MonitorSession::connected, this, [this] { start(); }, Qt::QueuedConnection);
    connect(&session, &MonitorSession::readingTaken, this, [this](const TakenReading& reading) {
        if (part_) part_->publishReading(reading);
    });
    connect(&session, &MonitorSession::stateChanged, this, [this](MonitorState state) {
        requesting_ = state == MonitorState::Monitoring;
        publishState();
    });
    // Clears the flag without a state change, so the state can still be Monitoring while
    // requesting_ is already false.
    connect(&session, &MonitorSession::requestsStopped, this, [this] {
        requesting_ = false;
        publishState();
    });
    connect(&session, &MonitorSession::linkChanged, this, [this] { publishState(); });
    if (SessionRuns* runs = SessionRuns::of(session))
        connect(runs, &SessionRuns::slowRun, this, [this](const SlowRun& slow) {
            if (part_) part_->publishSlowRun(slow);
        });
}

void PlantNetworkFeed::start() {
    // Publishing off: the part stays unloaded, or ends a link it has.
    if (!loadable_ || (!loader_.made() && !store_.loadPlantNetwork().UseMQ)) return;
    try {
        part_ = &loader_.part();
    } catch (const std::exception& error) {
        // No guard stands on this thread: the window boxes it.
        if (reports_.notice) reports_.notice(QString::fromUtf8(error.what()));
        return;
    }
    part_->start(store_, session_->deviceSerial(), session_->timer1().period(), reports_);
    // The part has seen none of the changes made before it was loaded, so it gets the current
    // state at once.
    publishState();
}

void PlantNetworkFeed::publishState() {
    if (part_)
        part_->publishState(session_->state() != MonitorState::NotConnected, session_->link(),
                            requesting_);
}

}  // namespace pravolix
