#include "sdk/common/socket/socket_options.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>

#include "sdk/common/socket/socket_fd.h"
#include "sdk/common/socket/socket_log.h"

bool SocketOpenNonBlocking(const SocketLogger& l, int fd)
{
    switch (SocketSetNonBlocking(fd)) {
    case SOCKET_NONBLOCKING_GETFL_FAILED: l.Op("OpenSocket fcntl(F_GETFL) failed (%u : %s)", errno, strerror(errno)); return false;
    case SOCKET_NONBLOCKING_SETFL_FAILED: l.Op("OpenSocket fcntl(F_SETFL) failed (%u : %s)", errno, strerror(errno)); return false;
    case SOCKET_NONBLOCKING_OK: break;
    }
    return true;
}

bool SocketOpenBlockSigpipe(const SocketLogger& l)
{
    // SIGPIPE per socket: every send passes MSG_NOSIGNAL.
    if (SocketBlockSigpipe()) return true;
    l.Op("OpenSocket sigprocmask(SIG_BLOCK) failed (%u : %s)", errno, strerror(errno));
    return false;
}

void SocketSetTrafficClass(const SocketLogger& l, int fd, bool ipv6, int tc, const char* method)
{
    if (ipv6) {
        if (setsockopt(fd, IPPROTO_IPV6, IPV6_TCLASS, &tc, sizeof(tc)) != 0)
            l.Op("%s setsockopt(IPV6_TCLASS) failed (%u : %s)", method, errno, strerror(errno));
    }
    else if (setsockopt(fd, IPPROTO_IP, IP_TOS, &tc, sizeof(tc)) != 0) {
        l.Op("%s setsockopt(IP_TOS) failed (%u : %s)", method, errno, strerror(errno));
    }
}

int SocketReportError(const SocketLogger& l, int fd, bool toDebug)
{
    int err = 0;
    socklen_t len = sizeof(err);
    bool failed = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0;
    int shown = failed ? errno : err;
    const char* what = failed ? "getsockopt() failed" : "socket error";
    if (toDebug) l.DebugOp("IoContextNotify %s (%u : %s)", what, shown, strerror(shown));
    else l.Op("IoContextNotify %s (%u : %s)", what, shown, strerror(shown));
    return failed ? 0 : err;
}
