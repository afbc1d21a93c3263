#include "SocketPlace.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pravolix::service {

namespace {

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What keeps the folder from taking a new socket, if anything.
std::optional<std::string> folderProblem(const std::string& folder) {
    struct stat found {};
    if (::stat(folder.c_str(), &found) != 0) {
        if (errno == ENOENT) return "the folder " + folder + " does not exist";
        if (errno == ENOTDIR) return "a part of " + folder + " is not a folder";
        return "the folder " + folder + " cannot be looked at: " + std::strerror(errno);
    }
    if (!S_ISDIR(found.st_mode)) return folder + " is not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "the service may not write in the folder " + folder;
    return std::nullopt;
}

// What keeps `path` from taking a new socket, if anything; touches nothing.
std::optional<std::string> placeProblem(const std::string& path) {
    constexpr std::size_t longest = sizeof(sockaddr_un::sun_path) - 1;
    if (path.size() > longest)
        return "its name is " + std::to_string(path.size()) + " bytes long, and a socket's may be " +
               std::to_string(longest) + " at most";
    if (auto problem = folderProblem(folderOf(path))) return problem;
    struct stat found {};
    // A socket left by a service that ended without closing it may go.
    // Anything else is somebody's file, not ours to remove.
    if (::lstat(path.c_str(), &found) == 0 && !S_ISSOCK(found.st_mode))
        return std::string("a file that is not a socket is there");
    return std::nullopt;
}

}  // namespace

std::optional<std::string> readySocketPlace(const std::string& path) {
    if (auto problem = placeProblem(path)) return problem;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return "the old socket there cannot be removed: " + std::string(std::strerror(errno));
    return std::nullopt;
}

std::string whySocketFailed(const std::string& path, const std::string& fallback) {
    return placeProblem(path).value_or(fallback);
}

}  // namespace pravolix::service
