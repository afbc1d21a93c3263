#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace pravolix {

// SIGTERM and SIGHUP, which a desktop session sends its programs as it ends,
// become one call of `ending` on the thread that made this object, from its
// event loop: the handler only writes a byte to a socket pair, the one thing
// a signal handler may safely do here, and a socket notifier reads it. One
// object per process; the signals' default actions come back with its end.
class SessionEndSignals : public QObject {
public:
    explicit SessionEndSignals(std::function<void()> ending);
    ~SessionEndSignals() override;
    SessionEndSignals(const SessionEndSignals&) = delete;
    SessionEndSignals& operator=(const SessionEndSignals&) = delete;

private:
    void signalled();

    std::function<void()> ending_;
    QSocketNotifier* notifier_ = nullptr;
    bool ended_ = false;
};

}  // namespace pravolix
