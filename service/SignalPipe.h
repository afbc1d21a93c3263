#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <initializer_list>
#include <memory>

namespace pravolix::service {

// Unix signals turned into calls on the event loop: the handler only writes
// the signal's number into a socket pair, which the loop reads.
class SignalPipe : public QObject {
public:
    explicit SignalPipe(std::function<void(int signal)> handler);
    ~SignalPipe() override;
    // Installs the handler for each of `numbers`; one SignalPipe per process.
    void watch(std::initializer_list<int> numbers);

private:
    void readSignals();

    std::function<void(int)> handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace pravolix::service
