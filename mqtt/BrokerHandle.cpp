/*
 * Wraps one libmosquitto client: the constructor sets every option, startConnect() begins the
 * connection and repeated calls of run() move it along. The library's callbacks fire inside its
 * loop and are passed on to BrokerEvents, so the owner hears of answers while it is in run().
 * Nothing progresses between those calls. Errors come back as text, empty meaning success, and the
 * last error the library logged is added to explain them.
 */
#include "BrokerHandle.h"

#include <mosquitto.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "WakeSignal.h"

namespace pravolix::mqtt {

struct BrokerCallbacks {
    // `self` is the pointer the constructor gave to mosquitto_new(), which hands it back to every
    // callback.
    static BrokerHandle& of(void* self) { return *static_cast<BrokerHandle*>(self); }
    static void connect(mosquitto*, void* self, int rc) { of(self).events_.connectAnswered(rc); }
    static void disconnect(mosquitto*, void* self, int rc) { of(self).events_.disconnected(rc); }
    static void publish(mosquitto*, void* self, int mid) { of(self).events_.acknowledged(mid); }
    static void log(mosquitto*, void* self, int level, const char* text) {
        // libmosquitto tells why TLS failed only here.
        if (level & MOSQ_LOG_ERR) of(self).lastLoggedError_ = text;
    }
};

namespace {

// libmosquitto asks for 1 here. Its loop reads as many packets as are waiting
// whatever this says, and writes everything queued in one go; but it calls
// its write step this many times over, taking its locks each time, even when
// nothing is left: at 1000 that was most of a publishing thread's time.
constexpr int kPacketsPerTurn = 1;

void initialiseLibraryOnce() {
    static std::once_flag once;
    // The library's global set-up must precede the first client, and handles may be created on
    // several threads at once.
    std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

BrokerHandle::BrokerHandle(const BrokerOptions& options, BrokerEvents& events,
                           const std::string& willTopic, const std::string& willPayload)
    : events_(events), options_(options) {
    initialiseLibraryOnce();
    // Without an id the library makes one up, which it allows only for a clean session, hence the
    // `true`. The broker then keeps no session state between connections.
    mosq_ =
        mosquitto_new(options.clientId.empty() ? nullptr : options.clientId.c_str(), true, this);
    if (!mosq_) throw std::bad_alloc();
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // The publisher keeps its own window of unacknowledged messages.
    mosquitto_max_inflight_messages_set(mosq_, 1000);
    mosquitto_connect_callback_set(mosq_, &BrokerCallbacks::connect);
    mosquitto_disconnect_callback_set(mosq_, &BrokerCallbacks::disconnect);
    mosquitto_publish_callback_set(mosq_, &BrokerCallbacks::publish);
    mosquitto_log_callback_set(mosq_, &BrokerCallbacks::log);
    // An empty password is sent as none at all, since null and an empty string differ in the
    // CONNECT packet.
    if (!options.user.empty())
        mosquitto_username_pw_set(mosq_, options.user.c_str(),
                                  options.password.empty() ? nullptr : options.password.c_str());
    // Sent with QoS 1 and retained, so clients that subscribe after the link was lost still get
    // the Will.
    if (!willTopic.empty())
        mosquitto_will_set(mosq_, willTopic.c_str(), static_cast<int>(willPayload.size()),
                           willPayload.data(), 1, true);
    if (options.tls) {
        // A CA file takes the place of the system's certificates: a broker whose certificate was
        // issued by a public authority fails here unless the file holds that authority.
        if (options.caFile.empty())
            mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            mosquitto_tls_set(mosq_, options.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
}

BrokerHandle::~BrokerHandle() { mosquitto_destroy(mosq_); }

std::string BrokerHandle::describe(int rc) const {
    // errno is read first, before another call can overwrite it.
    std::string text = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
    if (rc == MOSQ_ERR_TLS)
        text = "TLS failed: the broker's certificate is not trusted or not made out to " +
               options_.host;
    if (!lastLoggedError_.empty()) text += " (" + lastLoggedError_ + ")";
    return text;
}

std::string BrokerHandle::startConnect() {
    const int rc = mosquitto_connect_async(mosq_, options_.host.c_str(), options_.port,
                                           options_.keepAliveSeconds);
    return rc == MOSQ_ERR_SUCCESS ? std::string() : describe(rc);
}

std::string BrokerHandle::run(std::chrono::milliseconds wait) {
    // The callbacks run within this call, so the events object must be ready for them on this
    // thread.
    const int rc = mosquitto_loop(mosq_, static_cast<int>(wait.count()), kPacketsPerTurn);
    return rc == MOSQ_ERR_SUCCESS ? std::string() : describe(rc);
}

std::string BrokerHandle::run(std::chrono::milliseconds wait, WakeSignal* wake, bool awaitAnswers) {
    // The waiting is ours; libmosquitto's loop then only does the work.
    if (const int socket = mosquitto_socket(mosq_); socket >= 0) {
        // Even with no events asked for, poll() reports a hang-up or an error, so a broken link
        // still ends the wait. Room to write is asked for only when something is queued; otherwise
        // an idle socket would end every wait at once.
        const short events = static_cast<short>((awaitAnswers ? POLLIN : 0) |
                                                (mosquitto_want_write(mosq_) ? POLLOUT : 0));
        // poll() passes over an entry whose descriptor is -1, which covers a missing `wake`.
        pollfd watched[] = {{socket, events, 0}, {wake ? wake->fd() : -1, POLLIN, 0}};
        if (poll(watched, 2, static_cast<int>(wait.count())) > 0 && (watched[1].revents & POLLIN))
            wake->drain();
    }
    return run(std::chrono::milliseconds(0));
}

// The returned id is the one acknowledged() later reports. Ids from the library are positive, so
// -1 cannot be mistaken for one, and it stands for any error, such as a payload that is too large.
int BrokerHandle::publish(const std::string& topic, const std::string& payload, bool retain) {
    int mid = 0;
    const int rc = mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                                     payload.data(), 1, retain);
    return rc == MOSQ_ERR_SUCCESS ? mid : -1;
}

void BrokerHandle::disconnect() { mosquitto_disconnect(mosq_); }

std::string BrokerHandle::refusalText(int connackCode) {
    return std::string("the broker refused the connection: ") +
           mosquitto_connack_string(connackCode);
}

}  // namespace pravolix::mqtt
