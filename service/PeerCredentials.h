#pragma once

#include <sys/types.h>

#include <string>

namespace pravolix::service {

// Who is at the other end of a local socket, as the kernel says (SO_PEERCRED).
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string user;  // the uid's name, or the uid's number when it has none
    bool allowed = false;

    // "alice (uid 1000)", as the journal names a viewer.
    std::string who() const;
};

// Raises when the socket has no peer credentials.
PeerCredentials peerCredentials(int socket);

// root, or a member of the viewers' group: by the peer's own group, its
// user's primary group or the user's supplementary groups.
bool mayView(uid_t uid, gid_t gid, const std::string& user);

}  // namespace pravolix::service
