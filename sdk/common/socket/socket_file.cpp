#include "sdk/common/socket/socket_file.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

SocketFileState SocketFileProbe(const char* path, int* err)
{
    *err = 0;
    struct stat st;
    if (lstat(path, &st) != 0) return SocketFileState::Absent;
    if (!S_ISSOCK(st.st_mode)) return SocketFileState::Other;
    sockaddr_un sa;
    memset(&sa, 0, sizeof(sa));
    sa.sun_family = AF_UNIX;
    // A path the address cannot hold cannot be probed: it is left as it is.
    if (strlen(path) >= sizeof(sa.sun_path)) {
        *err = ENAMETOOLONG;
        return SocketFileState::Live;
    }
    memcpy(sa.sun_path, path, strlen(path) + 1);
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        *err = errno;
        return SocketFileState::Live;
    }
    *err = connect(probe, (const sockaddr*)&sa, sizeof(sa)) == 0 ? EADDRINUSE : errno;
    close(probe);
    if (*err == ECONNREFUSED) return SocketFileState::Stale;
    // Gone between the look and the probe.
    if (*err == ENOENT) return SocketFileState::Absent;
    return SocketFileState::Live;
}

SocketFileState SocketFileRemoveStale(const char* path)
{
    int err = 0;
    SocketFileState state = SocketFileProbe(path, &err);
    if (state == SocketFileState::Stale && unlink(path) != 0 && errno == ENOENT) return SocketFileState::Absent;
    return state;
}
