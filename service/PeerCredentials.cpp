/*
 * Asks the kernel who holds the other end of a local socket and decides whether that user may
 * view. peerCredentials() resolves the uid to a name first, because mayView() compares that name
 * with the user database before it trusts the group list found under it.
 */
#include "PeerCredentials.h"

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "ViewerMessages.h"

namespace pravolix::service {

namespace {

std::string userName(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // pw_name points into `buffer`, so the name is copied into the returned string before the
    // buffer goes.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

bool groupId(gid_t& gid) {
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (getgrnam_r(kViewerGroup, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    gid = found->gr_gid;
    return true;
}

}  // namespace

std::string PeerCredentials::who() const { return user + " (uid " + std::to_string(uid) + ")"; }

PeerCredentials peerCredentials(int socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        throw std::runtime_error(std::string("the viewer's credentials cannot be read: ") +
                                 std::strerror(errno));
    PeerCredentials peer;
    peer.pid = credentials.pid;
    peer.uid = credentials.uid;
    peer.gid = credentials.gid;
    peer.user = userName(credentials.uid);
    peer.allowed = mayView(peer.uid, peer.gid, peer.user);
    return peer;
}

bool mayView(uid_t uid, gid_t gid, const std::string& user) {
    // Root passes before the group lookup, and so gets in even where the group does not exist;
    // anyone else is then refused.
    if (uid == 0) return true;
    gid_t viewers = 0;
    if (!groupId(viewers)) return false;
    if (gid == viewers) return true;
    // A user without an entry has no supplementary groups to look up.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        user != found->pw_name)
        return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // When the array is too small, getgrouplist() returns -1 and sets `count` to the number
    // needed: with 100 groups the first call fails at 64 and the second fits.
    while (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0)
        groups.resize(static_cast<std::size_t>(count));
    // Drops the unused slots, which hold 0 and would otherwise count as membership of group 0:
    // with 3 groups found, 61 of the 64 go.
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), viewers) != groups.end();
}

}  // namespace pravolix::service
