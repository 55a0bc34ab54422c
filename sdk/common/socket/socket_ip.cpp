#include "sdk/common/socket/socket_ip.h"

#include <cerrno>
#include <cstring>

#include "sdk/common/socket/socket_log.h"

namespace {

const char* Family(bool ipv6)
{
    return ipv6 ? "IPv6" : "IPv4";
}

void LogInvalidBind(const SocketLogger& l, bool ipv6, const char* text)
{
    l.Op("Bind%s \"%s\" is not a valid %s address", Family(ipv6), text, Family(ipv6));
    errno = 0;
}

}  // namespace

shutdownReason SocketConnectIP(const SocketLogger& l, int fd, bool ipv6, const char* text, bool portRequired,
                               sockaddr_storage* remote)
{
    memset(remote, 0, sizeof(*remote));
    SocketAddressText parts;
    bool split = ipv6 ? SocketSplitIPv6(text, 0, &parts) : SocketSplitIPv4(text, 0, &parts);
    if (!split || (portRequired && parts.port == 0) || !SocketMakeAddress(ipv6, parts.host, parts.port, remote)) {
        // An IPv4 line names the host part, an IPv6 line the whole text.
        l.Op("Connect%s \"%s\" is not a valid %s address", Family(ipv6), !ipv6 && parts.host[0] ? parts.host : text,
             Family(ipv6));
        memset(remote, 0, sizeof(*remote));
        return SOCKET_SHUTDOWN_INVALID_ADDRESS;
    }
    if (connect(fd, (sockaddr*)remote, SocketAddressLength(ipv6)) != 0 && errno != EINPROGRESS) {
        l.Op("Connect%s address:%s connect() failed (%u : %s)", Family(ipv6), text, errno, strerror(errno));
        return SOCKET_SHUTDOWN_CONNECT_FAILED;
    }
    return SOCKET_SHUTDOWN_NORMAL;
}

bool SocketSplitBindText(const SocketLogger& l, bool ipv6, const char* text, SocketAddressText* parts, u16* port,
                         const char** host)
{
    *host = nullptr;
    if (!text) return true;
    if (!(ipv6 ? SocketSplitIPv6(text, *port, parts) : SocketSplitIPv4(text, *port, parts))) {
        LogInvalidBind(l, ipv6, text);
        return false;
    }
    *host = parts->host;
    *port = parts->port;
    return true;
}

SocketBindStep SocketBindIP(const SocketLogger& l, int fd, bool ipv6, const char* host, u16 port, const char* text,
                            sockaddr_storage* local)
{
    if (!host) {
        SocketMakeAnyAddress(ipv6, port, local);
    }
    else if (!SocketMakeAddress(ipv6, host, port, local)) {
        memset(local, 0, sizeof(*local));
        local->ss_family = ipv6 ? AF_INET6 : AF_INET;
        LogInvalidBind(l, ipv6, text);
        return SOCKET_BIND_INVALID;
    }
    if (bind(fd, (sockaddr*)local, SocketAddressLength(ipv6)) != 0) {
        int err = errno;
        l.Op("Bind%s bind() failed (%u : %s)", Family(ipv6), err, strerror(err));
        errno = err;
        return SOCKET_BIND_FAILED;
    }
    return SOCKET_BIND_DONE;
}
