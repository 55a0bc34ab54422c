#include "sdk/common/socket/socket_address.h"

#include <arpa/inet.h>
#include <cstring>

namespace {

bool ReadPort(const char* text, u16* port)
{
    unsigned v = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (unsigned)(*p - '0');
        if (v > 0xFFFF) return false;
    }
    *port = (u16)v;
    return true;
}

bool CopyHost(const char* begin, size_t len, SocketAddressText* out)
{
    if (len >= socketAddressTextSize) return false;
    memcpy(out->host, begin, len);
    out->host[len] = 0;
    return true;
}

}  // namespace

bool SocketSplitIPv4(const char* text, u16 defaultPort, SocketAddressText* out)
{
    out->host[0] = 0;
    out->port = defaultPort;
    out->hasPort = false;
    const char* colon = strchr(text, ':');
    size_t len = colon ? (size_t)(colon - text) : strlen(text);
    if (!CopyHost(text, len, out)) return false;
    if (!colon) return true;
    out->hasPort = true;
    return ReadPort(colon + 1, &out->port);
}

bool SocketSplitIPv6(const char* text, u16 defaultPort, SocketAddressText* out)
{
    out->host[0] = 0;
    out->port = defaultPort;
    out->hasPort = false;
    const char* begin = strchr(text, '[');
    begin = begin ? begin + 1 : text;
    const char* end = strchr(begin, ']');
    size_t len = end ? (size_t)(end - begin) : strlen(begin);
    if (!CopyHost(begin, len, out)) return false;
    if (!end || end[1] != ':') return true;
    out->hasPort = true;
    return ReadPort(end + 2, &out->port);
}

bool SocketMakeAddress(bool ipv6, const char* host, u16 port, sockaddr_storage* sa)
{
    memset(sa, 0, sizeof(*sa));
    if (ipv6) {
        sockaddr_in6* a = (sockaddr_in6*)sa;
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        return inet_pton(AF_INET6, host, &a->sin6_addr) == 1;
    }
    sockaddr_in* a = (sockaddr_in*)sa;
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    return inet_pton(AF_INET, host, &a->sin_addr) == 1;
}

void SocketMakeAnyAddress(bool ipv6, u16 port, sockaddr_storage* sa)
{
    memset(sa, 0, sizeof(*sa));
    if (ipv6) {
        sockaddr_in6* a = (sockaddr_in6*)sa;
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_any;
        a->sin6_port = htons(port);
    }
    else {
        sockaddr_in* a = (sockaddr_in*)sa;
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_ANY);
        a->sin_port = htons(port);
    }
}

socklen_t SocketAddressLength(bool ipv6)
{
    return ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

bool SocketAddressToText(const sockaddr_storage* sa, char* buf, unsigned size, u16* port)
{
    char text[INET6_ADDRSTRLEN];
    u16 p = 0;
    const char* ok = nullptr;
    if (sa->ss_family == AF_INET6) {
        const sockaddr_in6* a = (const sockaddr_in6*)sa;
        ok = inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof(text));
        p = ntohs(a->sin6_port);
    }
    else if (sa->ss_family == AF_INET) {
        const sockaddr_in* a = (const sockaddr_in*)sa;
        ok = inet_ntop(AF_INET, &a->sin_addr, text, sizeof(text));
        p = ntohs(a->sin_port);
    }
    if (!ok || strlen(text) >= size) {
        if (size) buf[0] = 0;
        *port = 0;
        return false;
    }
    strcpy(buf, text);
    *port = p;
    return true;
}

bool SocketBoundAddress(int fd, sockaddr_storage* sa)
{
    sockaddr_storage bound;
    socklen_t len = sizeof(bound);
    memset(&bound, 0, sizeof(bound));
    if (fd < 0 || getsockname(fd, (sockaddr*)&bound, &len) != 0) return false;
    *sa = bound;
    return true;
}

bool SocketLocalAddressText(int fd, char* buf, unsigned size, u16* port)
{
    sockaddr_storage sa;
    socklen_t len = sizeof(sa);
    memset(&sa, 0, sizeof(sa));
    if (fd < 0 || getsockname(fd, (sockaddr*)&sa, &len) != 0) {
        *port = 0;
        return false;
    }
    char text[INET6_ADDRSTRLEN];
    u16 p;
    if (!SocketAddressToText(&sa, text, sizeof(text), &p) || strlen(text) >= size) {
        *port = 0;
        return false;
    }
    strcpy(buf, text);
    *port = p;
    return true;
}

void SocketAddressTo16(const sockaddr_storage* sa, byte* addr, u16* port)
{
    memset(addr, 0, 16);
    *port = 0;
    if (sa->ss_family == AF_INET6) {
        const sockaddr_in6* a = (const sockaddr_in6*)sa;
        memcpy(addr, &a->sin6_addr, 16);
        *port = ntohs(a->sin6_port);
    }
    else if (sa->ss_family == AF_INET) {
        const sockaddr_in* a = (const sockaddr_in*)sa;
        addr[10] = 0xFF;
        addr[11] = 0xFF;
        memcpy(addr + 12, &a->sin_addr, 4);
        *port = ntohs(a->sin_port);
    }
}

void SocketAddressFrom16(bool ipv6, const byte* addr, u16 port, sockaddr_storage* sa)
{
    memset(sa, 0, sizeof(*sa));
    if (ipv6) {
        sockaddr_in6* a = (sockaddr_in6*)sa;
        a->sin6_family = AF_INET6;
        memcpy(&a->sin6_addr, addr, 16);
        a->sin6_port = htons(port);
    }
    else {
        sockaddr_in* a = (sockaddr_in*)sa;
        a->sin_family = AF_INET;
        memcpy(&a->sin_addr, addr + 12, 4);
        a->sin_port = htons(port);
    }
}
