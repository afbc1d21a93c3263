/*
 * Opens a stream connection to the service's Unix socket and sorts a failure into one of three
 * reasons, each with words for the user. The descriptor is returned only once connected and in the
 * asked mode; each failure after it was opened closes it before throwing.
 */
#include "ServiceConnect.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace pravolix {

namespace {

// On Linux a non-blocking connect to a Unix socket gives EAGAIN when the listener's queue is full.
// ECONNREFUSED means the socket file is there but nobody listens.
Unreached classOf(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ECONNREFUSED:
            return Unreached::NotRunning;
        case EAGAIN:
            return Unreached::Busy;
        default:
            return Unreached::Failed;
    }
}

std::string wordsFor(Unreached why, const std::string& path, int error) {
    switch (why) {
        case Unreached::NotRunning:
            return "pravolixd is not running (nothing listens on " + path + ")";
        case Unreached::Busy:
            return "pravolixd is busy: its queue of new viewers at " + path + " is full";
        case Unreached::Failed:
            break;
    }
    return "Cannot reach pravolixd at " + path + ": " + std::strerror(error);
}

}  // namespace

int connectToService(const std::string& path, Blocking blocking) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Strictly shorter than sun_path, because the copy below includes the closing zero.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        throw ServiceUnreachable(Unreached::Failed,
                                 "The socket path '" + path + "' is too long for a Unix socket");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Non-blocking even for a blocking caller, since a blocking connect would wait on a full
    // queue.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw ServiceUnreachable(Unreached::Failed, std::string("No socket: ") + std::strerror(errno));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // Kept before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        const Unreached why = classOf(error);
        throw ServiceUnreachable(why, wordsFor(why, path, error));
    }
    if (blocking == Blocking::Yes) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            const int error = errno;
            ::close(fd);
            throw ServiceUnreachable(Unreached::Failed, wordsFor(Unreached::Failed, path, error));
        }
    }
    // The caller owns the descriptor and must close it.
    return fd;
}

}  // namespace pravolix
