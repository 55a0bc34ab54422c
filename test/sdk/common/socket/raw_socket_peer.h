#pragma once
// Plain blocking-free sockets of the test itself, the peers of our sockets on loopback.
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "sdk/common/base/types.h"

inline socklen_t RawLoopback(bool ipv6, u16 port, sockaddr_storage* sa)
{
    *sa = {};
    if (ipv6) {
        auto* a = (sockaddr_in6*)sa;
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        a->sin6_port = htons(port);
        return sizeof(*a);
    }
    auto* a = (sockaddr_in*)sa;
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a->sin_port = htons(port);
    return sizeof(*a);
}

inline u16 RawLocalPort(int fd)
{
    sockaddr_storage sa{};
    socklen_t len = sizeof(sa);
    getsockname(fd, (sockaddr*)&sa, &len);
    return sa.ss_family == AF_INET6 ? ntohs(((sockaddr_in6*)&sa)->sin6_port) : ntohs(((sockaddr_in*)&sa)->sin_port);
}

inline void RawNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A listening TCP socket on loopback (port 0: the system's choice).
inline int RawTcpListen(bool ipv6, u16 port = 0)
{
    int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    sockaddr_storage sa;
    socklen_t len = RawLoopback(ipv6, port, &sa);
    if (bind(fd, (sockaddr*)&sa, len) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    RawNonBlocking(fd);
    return fd;
}

// A non-blocking connect to loopback.
inline int RawTcpConnect(bool ipv6, u16 port)
{
    int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    RawNonBlocking(fd);
    sockaddr_storage sa;
    socklen_t len = RawLoopback(ipv6, port, &sa);
    connect(fd, (sockaddr*)&sa, len);
    return fd;
}

// A connected, non-blocking descriptor or -1. Without wait, a listener whose backlog is full
// gives -1 at once instead of a connect that blocks.
inline int RawUnixConnect(const std::string& path, bool wait = true)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (!wait) RawNonBlocking(fd);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    snprintf(sa.sun_path, sizeof(sa.sun_path), "%s", path.c_str());
    if (connect(fd, (sockaddr*)&sa, sizeof(sa)) != 0) {
        close(fd);
        return -1;
    }
    RawNonBlocking(fd);
    return fd;
}

// Appends what is readable now; false once the peer has closed.
inline bool RawDrain(int fd, std::string* into)
{
    char buf[65536];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n > 0) {
            into->append(buf, (size_t)n);
            continue;
        }
        return !(n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK));
    }
}
