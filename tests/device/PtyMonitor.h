#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pravolix::test {

// A small simulated monitor on the far side of a pseudo-terminal: the pty's
// slave stands in for /dev/ttyUSB<n>. It answers "R" with a reading line and
// "V" with an identification line, each ended by CR, sent as the given pieces
// with a pause between them so a reader sees them arrive in chunks.
class PtyMonitor {
public:
    explicit PtyMonitor(std::vector<std::string> readingPieces = {"mmHg:742\r"});
    ~PtyMonitor();
    PtyMonitor(const PtyMonitor&) = delete;
    PtyMonitor& operator=(const PtyMonitor&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    // A descriptor of the slave kept by the monitor, to read the line settings.
    int slaveDescriptor() const { return slave_; }
    std::string received() const;
    // The bridge is pulled out: the master closes and the slave hangs up.
    void unplug();

private:
    void serve();
    void answer(const std::string& command);

    std::vector<std::string> readingPieces_;
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string received_;
    std::thread server_;
};

}  // namespace pravolix::test
