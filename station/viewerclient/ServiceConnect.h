#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace pravolix {

// A history line holds up to 500 readings, a status line one entry per
// station; far more than this is not the service talking.
inline constexpr std::size_t kMaxServiceLineBytes = 16 * 1024 * 1024;

// Why the service's socket took no connection. Each client tells it in its
// own way (the window's reach, pravolixctl's exit status), from this one
// reading of the error.
enum class Unreached {
    NotRunning,  // no socket there, or nobody listens on it
    Busy,        // the service's queue of new connections is full
    Failed,      // anything else: a path too long, no permission, ...
};

class ServiceUnreachable : public std::runtime_error {
public:
    ServiceUnreachable(Unreached why, const std::string& words)
        : std::runtime_error(words), why_(why) {}
    Unreached why() const { return why_; }

private:
    Unreached why_;
};

enum class Blocking { No, Yes };

// A socket connected to the service's socket at `path`, close-on-exec,
// blocking or not as asked. The connect itself never waits: a Unix socket
// connects at once or not at all, and a full queue counts as busy. Raises
// ServiceUnreachable.
int connectToService(const std::string& path, Blocking blocking);

}  // namespace pravolix
