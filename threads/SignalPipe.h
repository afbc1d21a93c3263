#pragma once

#include <QObject>
#include <functional>
#include <initializer_list>
#include <vector>

class QSocketNotifier;

namespace pravolix {

// Unix signals turned into calls on the event loop of the thread that made
// this object: the handler only writes the signal's number into a
// non-blocking socket pair, the one thing a handler may safely do here, and a
// socket notifier reads it. One object per process; the watched signals'
// default actions come back with its end.
class SignalPipe : public QObject {
public:
    explicit SignalPipe(std::function<void(int signal)> handler);
    ~SignalPipe() override;
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // Installs the handler for each of `numbers`.
    void watch(std::initializer_list<int> numbers);

private:
    void readSignals();

    std::function<void(int)> handler_;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<int> watched_;
};

}  // namespace pravolix
