/*
 * Plays one vacuum monitor behind a simulated bridge. Written bytes collect in receive() until a
 * CR, then runCommand() acts on the text and answer() queues a reply with the time it falls due;
 * bytesDue() and read() look only at replies whose time has come. The count of readings sent
 * triggers the unplugging, the hang and the silence, and also the turn in the warning and fault
 * scenarios. Nothing here locks, so callers must serialise their calls.
 */
#include "SimMonitor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pravolix::sim {

namespace {

// Names in the runs list are separated by blanks, and unknown ones are skipped.
PumpDownScript scriptOf(const DeviceConfig& config) {
    std::vector<RunKind> kinds;
    std::istringstream names(config.runs);
    for (std::string name; names >> name;)
        if (const auto kind = PumpDownScript::kindNamed(name)) kinds.push_back(*kind);
    ScriptTiming timing;
    // The same floor as in pumpDownValue(), so the time constant stays above zero.
    timing.tauSeconds = std::max(config.pumpSeconds, 0.001);
    timing.runSeconds = config.runSeconds;
    timing.ventSeconds = config.ventSeconds;
    timing.gapSeconds = config.gapSeconds;
    return PumpDownScript(kinds, timing);
}

constexpr double kAtmosphere = 760;
constexpr double kUltimateVacuum = 25;
constexpr int kWarningStart = 120;
constexpr int kWarningRisePerReading = 10;

}  // namespace

// By the time appearsAt_ is computed the parameter has been moved from, so it reads config_, which
// must therefore be declared before appearsAt_ in the class. A negative appearSeconds counts as 0.
SimMonitor::SimMonitor(DeviceConfig config, Clock::time_point start)
    : config_(std::move(config)),
      appearsAt_(start + std::chrono::seconds(std::max(config_.appearSeconds, 0))) {
    // Only this scenario gets a script, and runCommand() goes by the script's presence.
    if (config_.scenario == Scenario::Runs) script_ = scriptOf(config_);
}

// Commands may arrive split over several writes or many in one: "R\rV" runs R and keeps V until
// the next CR.
void SimMonitor::receive(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] == '\r') {
            runCommand(commandText_);
            commandText_.clear();
        } else {
            commandText_ += static_cast<char>(bytes[i]);
        }
    }
}

std::size_t SimMonitor::bytesDue() const {
    const auto now = Clock::now();
    std::size_t due = 0;
    for (const Reply& reply : replies_) {
        // Every reply gets the same delay and joins at the back, so nothing behind the first one
        // not yet due can be ready.
        if (reply.due > now) break;
        due += reply.bytes.size();
    }
    return due;
}

std::size_t SimMonitor::read(std::uint8_t* into, std::size_t most) {
    const auto now = Clock::now();
    std::size_t done = 0;
    // One read may span several replies or take part of one. Of "mmHg:50\r", a read of 5 bytes
    // takes "mmHg:" and leaves "50\r" at the front for the next.
    while (done < most && !replies_.empty() && replies_.front().due <= now) {
        std::string& bytes = replies_.front().bytes;
        const std::size_t taken = std::min(most - done, bytes.size());
        std::memcpy(into + done, bytes.data(), taken);
        done += taken;
        bytes.erase(0, taken);
        if (bytes.empty()) replies_.pop_front();
    }
    return done;
}

void SimMonitor::runCommand(const std::string& command) {
    if (command == "V") {
        answer("PRAVOLIX SIM 1.0");
    } else if (command == "R") {
        // Logged before the checks below, so requests that get no answer are recorded too.
        if (!config_.requestLog.empty()) {
            std::ofstream log(config_.requestLog, std::ios::app);
            log << Clock::now().time_since_epoch().count() << '\n';
        }
        // With unplugAfter 3, three readings are answered and the fourth request pulls the plug.
        // That request is not counted, so the count still matches after the return; unplugOver_
        // keeps it from happening again.
        if (!unplugOver_ && !unpluggedUntil_ && readingsSent_ == config_.unplugAfter) {
            unplug();
            // The command refers to commandText_, which unplug() has just cleared, so it must not
            // be looked at after this.
            return;
        }
        if (!hangOver_ && readingsSent_ == config_.hangAfter) {
            // Only a flag is set here; the sleeping is done in FT_Write(), which can release the
            // call lock first.
            hanging_ = true;
            return;
        }
        if (staysSilent()) return;
        // The noise goes out as a line of its own ahead of the proper reading.
        if (config_.scenario == Scenario::Garbage) answer(garbageLine());
        if (script_) {
            // A gap in the script: the monitor does not answer.
            const auto pressure = script_->pressureAt(secondsSinceFirstRequest());
            // Requests in a gap are not counted as readings.
            if (!pressure) return;
            ++readingsSent_;
            answer("mmHg:" + std::to_string(std::lround(*pressure)));
            return;
        }
        answer("mmHg:" + std::to_string(nextReading()));
    }
    // "S20" and anything unknown pass without an answer.
}

bool SimMonitor::staysSilent() {
    if (silenceOver_ || config_.silentAfter < 0 || readingsSent_ < config_.silentAfter)
        return false;
    // The silence is timed from the first unanswered request, not from the last reading. With
    // silentSeconds 10, the first request 10 seconds or more after that one is answered again.
    if (!silentSince_) silentSince_ = Clock::now();
    if (config_.silentSeconds <= 0 ||
        Clock::now() - *silentSince_ < std::chrono::seconds(config_.silentSeconds))
        return true;
    // Needed because the count stays at or above silentAfter, which would start the silence anew.
    silenceOver_ = true;
    return false;
}

// The handle dies with the cable, and whatever was queued is gone.
void SimMonitor::unplug() {
    unpluggedUntil_ = Clock::now() + std::chrono::seconds(config_.unplugSeconds);
    isOpen = false;
    // Frees the lock file as a close would, since FT_Close() now refuses the handle and could not
    // do it.
    release();
    replies_.clear();
    commandText_.clear();
}

// Not a plain query: the first call after the unplugged time has passed also ends that state. The
// monitor comes back closed and has to be opened again.
bool SimMonitor::attached() {
    if (Clock::now() < appearsAt_) return false;
    if (!unpluggedUntil_) return true;
    if (Clock::now() < *unpluggedUntil_) return false;
    unpluggedUntil_.reset();
    unplugOver_ = true;
    return true;
}

void SimMonitor::answer(std::string line) {
    line += config_.scenario == Scenario::CrLf ? "\r\n" : "\r";
    replies_.push_back(
        {Clock::now() + std::chrono::milliseconds(config_.replyDelayMs), std::move(line)});
}

int SimMonitor::nextReading() {
    // The zero-based number of this reading, so the first one at or past the configured threshold
    // has index equal to after.
    const int index = readingsSent_++;
    const int pumped = static_cast<int>(std::lround(pumpDownValue()));
    switch (config_.scenario) {
        case Scenario::Steady:
            return config_.value;
        case Scenario::Warning:
            if (index < config_.after) return pumped;
            // With after 70, reading 70 gives 120, reading 71 gives 130, and reading 134 reaches
            // the cap of 760.
            return std::min(kWarningStart + kWarningRisePerReading * (index - config_.after),
                            static_cast<int>(kAtmosphere));
        case Scenario::Fault:
            return index < config_.after ? pumped : 0;
        case Scenario::File: {
            std::ifstream file(config_.valueFile);
            int value = config_.value;
            // A missing or empty file leaves the configured value in place, while text that is not
            // a number gives 0.
            file >> value;
            return value;
        }
        default:
            return pumped;
    }
}

double SimMonitor::secondsSinceFirstRequest() {
    // The clock starts with the first request that needs a pressure, so the curve begins at its
    // top however late the program connects.
    if (!firstRequest_) firstRequest_ = Clock::now();
    return std::chrono::duration<double>(Clock::now() - *firstRequest_).count();
}

double SimMonitor::pumpDownValue() {
    const double seconds = std::max(config_.pumpSeconds, 0.001);
    // Exponential decay from 760 towards 25. With pumpSeconds 15, the value after 15 seconds is 25
    // + 735 / e, about 295.
    return kUltimateVacuum +
           (kAtmosphere - kUltimateVacuum) * std::exp(-secondsSinceFirstRequest() / seconds);
}

// Line noise between replies: any byte but CR, with at least one NUL in it.
std::string SimMonitor::garbageLine() {
    std::uniform_int_distribution<int> length(1, 24);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string line(static_cast<std::size_t>(length(random_)), '\0');
    // Starts at 1 so that the NUL at index 0 survives; the shuffle then moves it to a random
    // place. A CR becomes NUL because it would end the line early.
    for (std::size_t i = 1; i < line.size(); ++i) {
        const int value = byte(random_);
        line[i] = static_cast<char>(value == '\r' ? 0 : value);
    }
    std::shuffle(line.begin(), line.end(), random_);
    return line;
}

}  // namespace pravolix::sim

namespace pravolix::sim {

// Keeps other processes off the device through a lock on a file named after its serial. The system
// drops the lock when the process ends, so a crash leaves at most the file behind, which blocks
// nobody.
bool SimMonitor::claim(const std::string& lockFolder) {
    const std::string path = lockFolder + "/ftd2xx-sim-" + config_.serial + ".lock";
    // O_CLOEXEC keeps a program started from this one from inheriting the descriptor and holding
    // the lock on.
    lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A folder we may not write in locks nothing: the device opens as before.
    if (lockFd_ < 0) return true;
    // LOCK_NB makes a taken lock fail at once; waiting here would stall every other entry point
    // behind the call lock.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
}

void SimMonitor::release() {
    // Nothing is held after an open without a lock file or an earlier release, so repeated calls
    // do no harm.
    if (lockFd_ < 0) return;
    ::close(lockFd_);
    // Closing the descriptor drops the lock; the reset keeps a later call from closing a number
    // that may by then belong to another file.
    lockFd_ = -1;
}

}  // namespace pravolix::sim
