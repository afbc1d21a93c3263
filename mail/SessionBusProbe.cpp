#include "SessionBusProbe.h"

// sd-bus comes before Qt, as every C header with plain names should.
#include <poll.h>
#include <systemd/sd-bus.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <optional>
#include <system_error>

namespace pravolix::mail {

namespace {

std::string systemText(int negativeErrno) {
    return std::generic_category().message(-negativeErrno);
}

// One question to the bus on a connection of our own. sd-bus connects and
// speaks without blocking; the socket is only watched by the caller's event
// loop, never waited on, and the caller's timer ends the question. libsystemd
// is already in every desktop process (libdbus links it), so asking costs no
// new library and no thread.
class BusQuestion : public QObject {
public:
    BusQuestion(QObject* context, bool andOneCall, std::function<void(std::string)> done)
        : QObject(context), andOneCall_(andOneCall), done_(std::move(done)) {}

    ~BusQuestion() override {
        // The watchers go before the socket they watch.
        delete readable_;
        delete writable_;
        if (call_) sd_bus_slot_unref(call_);
        // Closed without flushing: a silent bus gets no further say.
        if (bus_) sd_bus_close_unref(bus_);
    }

    BusQuestion(const BusQuestion&) = delete;
    BusQuestion& operator=(const BusQuestion&) = delete;

    void start(int waitMs) {
        // Reads the session bus address as every client does (no cache).
        if (const int r = sd_bus_open_user(&bus_); r < 0) {
            // A bus with no room for one more connection takes no one in;
            // a blocking client (libdbus, under Qt) would wait for it for good.
            return finish(r == -EAGAIN ? std::string(kStoreDidNotAnswer)
                                       : "Could not connect: " + systemText(r));
        }
        if (andOneCall_) {
            const int r = sd_bus_call_method_async(bus_, &call_, "org.freedesktop.DBus",
                                                   "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                   "GetId", &BusQuestion::answered, this, nullptr);
            if (r < 0) return finish(systemText(r));
        }
        const int fd = sd_bus_get_fd(bus_);
        if (fd < 0) return finish(systemText(fd));
        readable_ = new QSocketNotifier(fd, QSocketNotifier::Read);
        writable_ = new QSocketNotifier(fd, QSocketNotifier::Write);
        QObject::connect(readable_, &QSocketNotifier::activated, this, [this] { turn(); });
        QObject::connect(writable_, &QSocketNotifier::activated, this, [this] { turn(); });
        QTimer::singleShot(waitMs, this, [this] { finish(kStoreDidNotAnswer); });
        turn();
    }

private:
    // Handles whatever the socket allows now, then says what to watch for.
    void turn() {
        for (;;) {
            const int r = sd_bus_process(bus_, nullptr);
            if (r < 0) return finish(systemText(r));
            if (callOutcome_) return finish(*callOutcome_);
            if (!andOneCall_ && sd_bus_is_ready(bus_) > 0) return finish({});
            if (r == 0) break;
        }
        const int events = sd_bus_get_events(bus_);
        if (events < 0) return finish(systemText(events));
        writable_->setEnabled((events & POLLOUT) != 0);
    }

    static int answered(sd_bus_message* reply, void* data, sd_bus_error*) {
        auto* question = static_cast<BusQuestion*>(data);
        const sd_bus_error* error = sd_bus_message_get_error(reply);
        if (!error)
            question->callOutcome_ = std::string();
        else
            question->callOutcome_ = error->message ? error->message : error->name;
        return 0;
    }

    // The first outcome counts; the connection goes with the question.
    void finish(const std::string& problem) {
        if (!done_) return;
        const auto report = std::move(done_);
        done_ = nullptr;
        if (readable_) readable_->setEnabled(false);
        if (writable_) writable_->setEnabled(false);
        deleteLater();
        report(problem);
    }

    const bool andOneCall_;
    std::function<void(std::string)> done_;
    sd_bus* bus_ = nullptr;
    sd_bus_slot* call_ = nullptr;
    QSocketNotifier* readable_ = nullptr;
    QSocketNotifier* writable_ = nullptr;
    std::optional<std::string> callOutcome_;
};

}  // namespace

void probeSessionBus(QObject* context, int waitMs, std::function<void(std::string)> done,
                     bool andOneCall) {
    (new BusQuestion(context, andOneCall, std::move(done)))->start(waitMs);
}

}  // namespace pravolix::mail
