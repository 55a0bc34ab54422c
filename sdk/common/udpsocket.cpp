#include "sdk/common/udpsocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <netinet/ip.h>
#include <unistd.h>

#include "sdk/common/debug_assert.h"
#include "sdk/common/instance_log.h"
#include "sdk/common/iomux.h"
#include "sdk/common/socket_address.h"
#include "sdk/common/socket_fd.h"
#include "sdk/common/str_ip.h"

namespace {

constexpr u64 logFlag = 0x200000;

const char* Text(const char* s)
{
    return s ? s : "";
}

}  // namespace

#define UDP_LOG(fmt, ...) \
    InstanceLogPrintf(log, logFlag, "UDPSocket(%08x,%08x)::" fmt, SocketLogId(this), SocketLogId(user) __VA_OPT__(, ) __VA_ARGS__)
#define UDP_DEBUG(fmt, ...) \
    SocketDebugPrintf("UDPSocket(%08x,%08x)::" fmt, SocketLogId(this), SocketLogId(user) __VA_OPT__(, ) __VA_ARGS__)

UDPSocket::UDPSocket(IoMux* loop, USocket* user, IInstanceLog* log, UDPSocketProvider* provider)
    : useIPv6(false), loop(loop), user(user), log(log), provider(provider), state(SST_CLOSED), recvBuf(nullptr),
      recvSize(0), pending(0), shutdownRequested(false), multicast(false), connected(false),
      reason(SOCKET_SHUTDOWN_NORMAL)
{
    memset(&remoteAddr, 0, sizeof(remoteAddr));
    memset(&localAddr, 0, sizeof(localAddr));
    memset(&mreq, 0, sizeof(mreq));
    memset(&mreq6, 0, sizeof(mreq6));
}

UDPSocket::~UDPSocket()
{
    if (state != SST_CLOSED) ASSERT("UDPSocket::~UDPSocket deleted without waiting for SocketShutdown");
}

void UDPSocket::OpenSocket(bool useIPv6)
{
    if (state != SST_CLOSED) ASSERT("UDPSocket::OpenSocket socket already opened");
    UDP_LOG("OpenSocket%s", useIPv6 ? "IPv6" : "IPv4");
    this->useIPv6 = useIPv6;
    fd = socket(useIPv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) {
        UDP_LOG("OpenSocket socket() failed(%u : %s)", errno, strerror(errno));
        fd = -1;
        reason = SOCKET_SHUTDOWN_OPEN_FAILED;
        Shutdown();
        return;
    }
    state = SST_OPENED;
    switch (SocketSetNonBlocking(fd)) {
    case SOCKET_NONBLOCKING_GETFL_FAILED: UDP_LOG("OpenSocket fcntl(F_GETFL) failed (%u : %s)", errno, strerror(errno)); break;
    case SOCKET_NONBLOCKING_SETFL_FAILED: UDP_LOG("OpenSocket fcntl(F_SETFL) failed (%u : %s)", errno, strerror(errno)); break;
    case SOCKET_NONBLOCKING_OK: break;
    }
    // SIGPIPE per socket: every send passes MSG_NOSIGNAL.
    if (!SocketBlockSigpipe()) UDP_LOG("OpenSocket sigprocmask(SIG_BLOCK) failed (%u : %s)", errno, strerror(errno));
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0)
        UDP_LOG("OpenSocket setsockopt(SO_BROADCAST) failed (%u : %s)", errno, strerror(errno));
    int tc = 184;
    if (useIPv6) {
        if (setsockopt(fd, IPPROTO_IPV6, IPV6_TCLASS, &tc, sizeof(tc)) != 0)
            UDP_LOG("OpenSocket setsockopt(IPV6_TCLASS) failed (%u : %s)", errno, strerror(errno));
    }
    else if (setsockopt(fd, IPPROTO_IP, IP_TOS, &tc, sizeof(tc)) != 0) {
        UDP_LOG("OpenSocket setsockopt(IP_TOS) failed (%u : %s)", errno, strerror(errno));
    }
}

void UDPSocket::Post(Event event)
{
    pending++;
    loop->PostExec(this, (void*)(intptr_t)event);
}

bool UDPSocket::IsMulticast(const char* text)
{
    UDP_LOG("IsMulticast (%s)", Text(text));
    if (!text) return false;
    byte a6[16];
    if (inet_pton(AF_INET6, text, a6) == 1) return a6[0] == 0xFF;
    byte a4[4];
    if (inet_pton(AF_INET, text, a4) == 1) {
        UDP_LOG("IsMulticast (%s) %u.%u.%u.%u", text, a4[0], a4[1], a4[2], a4[3]);
        return a4[0] >= 224 && a4[0] <= 239;
    }
    UDP_DEBUG("IsMulticast inet_pton failed for %s", text);
    return false;
}

bool UDPSocket::JoinGroup(const char* group, const char* method)
{
    int off = 0;
    if (useIPv6) {
        memset(&mreq6, 0, sizeof(mreq6));
        inet_pton(AF_INET6, group, &mreq6.ipv6mr_multiaddr);
        mreq6.ipv6mr_interface = 0;
        if (setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &mreq6, sizeof(mreq6)) != 0) {
            UDP_DEBUG("%s failed to join multicast group (%u : %s)", method, errno, strerror(errno));
            return false;
        }
        if (setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &off, sizeof(off)) != 0)
            UDP_DEBUG("%s failed to set multicast loop off (%u : %s)", method, errno, strerror(errno));
        return true;
    }
    memset(&mreq, 0, sizeof(mreq));
    inet_pton(AF_INET, group, &mreq.imr_multiaddr);
    mreq.imr_interface.s_addr = htonl(INADDR_ANY);
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)) != 0) {
        UDP_DEBUG("%s failed to join multicast group (%u : %s)", method, errno, strerror(errno));
        return false;
    }
    byte offByte = 0;
    if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &offByte, sizeof(offByte)) != 0)
        UDP_DEBUG("%s failed to set multicast loop off (%u : %s)", method, errno, strerror(errno));
    return true;
}

bool UDPSocket::BindIPv4(const char* text, u16 localPort)
{
    memset(&localAddr, 0, sizeof(localAddr));
    localAddr.ss_family = AF_INET;
    SocketAddressText parts;
    const char* host = nullptr;
    if (text) {
        if (!SocketSplitIPv4(text, localPort, &parts)) {
            UDP_LOG("BindIPv4 \"%s\" is not a valid IPv4 address", text);
            errno = 0;
            return false;
        }
        host = parts.host;
        localPort = parts.port;
    }
    multicast = IsMulticast(host);
    if (multicast || !host) {
        SocketMakeAnyAddress(false, localPort, &localAddr);
    }
    else if (!SocketMakeAddress(false, host, localPort, &localAddr)) {
        UDP_LOG("BindIPv4 \"%s\" is not a valid IPv4 address", text);
        errno = 0;
        return false;
    }
    if (bind(fd, (sockaddr*)&localAddr, SocketAddressLength(false)) != 0) {
        UDP_LOG("BindIPv4 bind() failed (%u : %s)", errno, strerror(errno));
        return false;
    }
    return !multicast || JoinGroup(host, "BindIPv4");
}

bool UDPSocket::BindIPv6(const char* text, u16 localPort)
{
    memset(&localAddr, 0, sizeof(localAddr));
    localAddr.ss_family = AF_INET6;
    SocketAddressText parts;
    const char* host = nullptr;
    if (text) {
        if (!SocketSplitIPv6(text, localPort, &parts)) {
            UDP_LOG("BindIPv6 \"%s\" is not a valid IPv6 address", text);
            errno = 0;
            return false;
        }
        host = parts.host;
        localPort = parts.port;
    }
    multicast = IsMulticast(host);
    if (multicast || !host) {
        SocketMakeAnyAddress(true, localPort, &localAddr);
    }
    else if (!SocketMakeAddress(true, host, localPort, &localAddr)) {
        UDP_LOG("BindIPv6 \"%s\" is not a valid IPv6 address", text);
        errno = 0;
        return false;
    }
    if (bind(fd, (sockaddr*)&localAddr, SocketAddressLength(true)) != 0) {
        UDP_LOG("BindIPv6 bind() failed (%u : %s)", errno, strerror(errno));
        return false;
    }
    return !multicast || JoinGroup(host, "BindIPv6");
}

void UDPSocket::Bind(const char* text, u16 localPort)
{
    UDP_LOG("Bind localAddr:%s localPort:%i", Text(text), localPort);
    if (state == SST_CLOSED && !shutdownRequested) OpenSocket(useIPv6);
    if (shutdownRequested) {
        if (!pending) {
            state = SST_SHUTDOWN_PENDING;
            Shutdown();
        }
        return;
    }
    if (state != SST_OPENED) ASSERT("UDPSocket::Bind called but socketState != SST_OPENED");
    bool ok = useIPv6 ? BindIPv6(text, localPort) : BindIPv4(text, localPort);
    if (ok) {
        loop->FDRegister(fd, this, false);
        state = SST_BINDING;
    }
    else {
        InstanceLogPrintf(log, logFlag, "UDPSocket(%x)::Bind failed: %d on Port %d", SocketLogId(this), 0, localPort);
        state = SST_BIND_FAILED;
    }
    Post(EVENT_BIND_RESULT);
}

bool UDPSocket::ConnectIPv4(const char* address)
{
    memset(&remoteAddr, 0, sizeof(remoteAddr));
    SocketAddressText parts;
    if (!SocketSplitIPv4(address, 0, &parts) || !SocketMakeAddress(false, parts.host, parts.port, &remoteAddr)) {
        UDP_LOG("ConnectIPv4 \"%s\" is not a valid IPv4 address", parts.host[0] ? parts.host : address);
        memset(&remoteAddr, 0, sizeof(remoteAddr));
        reason = SOCKET_SHUTDOWN_INVALID_ADDRESS;
        return false;
    }
    if (connect(fd, (sockaddr*)&remoteAddr, SocketAddressLength(false)) != 0 && errno != EINPROGRESS) {
        UDP_LOG("ConnectIPv4 address:%s connect() failed (%u : %s)", address, errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_CONNECT_FAILED;
        return false;
    }
    return true;
}

bool UDPSocket::ConnectIPv6(const char* address)
{
    memset(&remoteAddr, 0, sizeof(remoteAddr));
    SocketAddressText parts;
    if (!SocketSplitIPv6(address, 0, &parts) || !SocketMakeAddress(true, parts.host, parts.port, &remoteAddr)) {
        UDP_LOG("ConnectIPv6 \"%s\" is not a valid IPv6 address", address);
        memset(&remoteAddr, 0, sizeof(remoteAddr));
        reason = SOCKET_SHUTDOWN_INVALID_ADDRESS;
        return false;
    }
    if (connect(fd, (sockaddr*)&remoteAddr, SocketAddressLength(true)) != 0 && errno != EINPROGRESS) {
        UDP_LOG("ConnectIPv6 address:%s connect() failed (%u : %s)", address, errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_CONNECT_FAILED;
        return false;
    }
    return true;
}

void UDPSocket::Connect(const char* address, const char* serverName)
{
    UDP_LOG("Connect address:%s serverName:%s", Text(address), Text(serverName));
    if (state == SST_CLOSED && !shutdownRequested) OpenSocket(useIPv6);
    if (shutdownRequested) {
        if (!pending) state = SST_SHUTDOWN_PENDING;
        Shutdown();
        return;
    }
    bool ok;
    if (!address) {
        UDP_LOG("Connect no address");
        reason = SOCKET_SHUTDOWN_INVALID_ADDRESS;
        ok = false;
    }
    else {
        ok = useIPv6 ? ConnectIPv6(address) : ConnectIPv4(address);
    }
    if (!ok) {
        Shutdown();
        return;
    }
    if (!registered) loop->FDRegister(fd, this, false);
    Post(EVENT_CONNECT_COMPLETE);
    state = SST_CONNECTED;
    connected = true;
}

void UDPSocket::GetLocalAddress(char* buf, unsigned size, u16* port)
{
    UDP_LOG("GetLocalAddress useIPv6=%d size=%d", useIPv6, size);
    SocketLocalAddressText(fd, buf, size, port);
}

void UDPSocket::Shutdown()
{
    InstanceLogPrintf(log, logFlag, "UDPSocket::Shutdown(%08x,%08x)", SocketLogId(this), SocketLogId(user));
    shutdownRequested = true;
    if (state != SST_CLOSED && !pending) Post(EVENT_SHUTDOWN);
}

void UDPSocket::SendDatagram(const void* buf, size_t len, const sockaddr_storage* to, const char* method)
{
    if (shutdownRequested || state == SST_CLOSED || state == SST_SHUTDOWN_PENDING) return;
    ssize_t n;
    if (to) n = sendto(fd, buf, len, MSG_NOSIGNAL, (const sockaddr*)to, SocketAddressLength(useIPv6));
    else n = SocketSend(fd, buf, len);
    if (n < 0) {
        if (to) UDP_LOG("SendTo sendto() failed (%u : %s), fd:%u", errno, strerror(errno), fd);
        else UDP_LOG("Send send() failed (%u : %s), fd:%u", errno, strerror(errno), fd);
    }
    Post(EVENT_SEND_RESULT);
}

void UDPSocket::Send(const void* buf, size_t len)
{
    UDP_LOG("Send len:%i", (int)len);
    SocketHexDump(log, logFlag, buf, len);
    SendDatagram(buf, len, nullptr, "Send");
}

void UDPSocket::SendTo(const void* buf, size_t len, const byte* addr, u16 port)
{
    sockaddr_storage to;
    SocketAddressFrom16(useIPv6, addr, port, &to);
    char text[64];
    str::ip_to_text(text, sizeof(text), addr, true);
    UDP_LOG("SendTo len:%i addr:%s:%u", (int)len, text, port);
    SocketHexDump(log, logFlag, buf, len);
    SendDatagram(buf, len, &to, "SendTo");
}

void UDPSocket::Recv(void* buf, size_t len, bool recvPartial)
{
    UDP_LOG("Recv len:%i recvPartial:%i", (int)len, recvPartial);
    if (recvBuf) ASSERT("UDPSocket::Recv called with an already set receive buffer");
    if (!buf) ASSERT("UDPSocket::Recv called with NULL pointer to buffer ");
    recvBuf = buf;
    recvSize = len;
    if (!shutdownRequested && state != SST_CLOSED && state != SST_SHUTDOWN_PENDING) Post(EVENT_RECEIVE);
}

void UDPSocket::SetQoS(int cls)
{
    int tc = cls == 2 ? 184 : cls == 1 ? 136 : 104;
    if (useIPv6) {
        if (setsockopt(fd, IPPROTO_IPV6, IPV6_TCLASS, &tc, sizeof(tc)) != 0)
            UDP_LOG("SetQoS setsockopt(IPV6_TCLASS) failed (%u : %s)", errno, strerror(errno));
    }
    else if (setsockopt(fd, IPPROTO_IP, IP_TOS, &tc, sizeof(tc)) != 0) {
        UDP_LOG("SetQoS setsockopt(IP_TOS) failed (%u : %s)", errno, strerror(errno));
    }
}

void UDPSocket::SetUser(USocket* user, bool* accepted, char** address, char** serverName)
{
    this->user = user;
}

void UDPSocket::SocketBindResult(const char* localAddr, u16 localPort)
{
    UDP_LOG("SocketBindResult localAddr:%s localPort:%i", localAddr, localPort);
    user->SocketBindResult(this, localAddr, localPort);
}

void UDPSocket::SocketShutdown(shutdownReason reason)
{
    UDP_LOG("SocketShutdown reason:%i", reason);
    user->SocketShutdown(this, reason);
}

void UDPSocket::ReceiveData()
{
    if (!recvBuf) return;
    sockaddr_storage from;
    socklen_t fromLen = sizeof(from);
    memset(&from, 0, sizeof(from));
    ssize_t n = recvfrom(fd, recvBuf, recvSize, 0, (sockaddr*)&from, &fromLen);
    if (n < 0) return;
    void* buf = recvBuf;
    recvBuf = nullptr;
    byte addr[16];
    u16 port;
    SocketAddressTo16(&from, addr, &port);
    char text[64];
    str::ip_to_text(text, sizeof(text), addr, true);
    UDP_LOG("SocketRecvFromResult len:%i addr:%s:%u", (int)n, text, port);
    SocketHexDump(log, logFlag, buf, (size_t)n);
    if (connected) user->SocketRecvResult(this, buf, (size_t)n);
    else user->SocketRecvFromResult(this, buf, (size_t)n, addr, port);
}

void UDPSocket::IoContextNotify(bool readable, bool writable)
{
    if (readable) ReceiveData();
    if (error && fd >= 0) {
        int err = 0;
        socklen_t len = sizeof(err);
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            UDP_DEBUG("IoContextNotify getsockopt() failed (%u : %s)", errno, strerror(errno));
        else
            UDP_DEBUG("IoContextNotify socket error (%u : %s)", err, strerror(err));
        // Reading SO_ERROR consumed the condition; a datagram socket goes on.
        error = 0;
    }
}

void UDPSocket::IoExec(void* data)
{
    pending--;
    switch ((Event)(intptr_t)data) {
    case EVENT_SEND_RESULT:
        UDP_LOG("SocketSendResult");
        user->SocketSendResult(this);
        break;
    case EVENT_RECEIVE: ReceiveData(); break;
    case EVENT_BIND_RESULT: {
        sockaddr_storage sa;
        socklen_t len = sizeof(sa);
        memset(&sa, 0, sizeof(sa));
        getsockname(fd, (sockaddr*)&sa, &len);
        char text[64];
        u16 port;
        SocketAddressToText(&sa, text, sizeof(text), &port);
        if (state == SST_BIND_FAILED) {
            state = SST_OPENED;
            port = 0;
        }
        else {
            localAddr = sa;
            if (state == SST_BINDING) state = SST_BIND_DONE;
        }
        SocketBindResult(text, port);
        break;
    }
    case EVENT_CONNECT_COMPLETE:
        UDP_LOG("SocketConnectComplete");
        user->SocketConnectComplete(this);
        break;
    case EVENT_SHUTDOWN: break;
    }
    if ((shutdownRequested || state == SST_SHUTDOWN_PENDING) && !pending) FinalClose();
}

void UDPSocket::FinalClose()
{
    if (pending) {
        state = SST_SHUTDOWN_PENDING;
        return;
    }
    state = SST_CLOSED;
    SocketCloseDescriptor(loop, this);
    if (recvBuf) {
        void* buf = recvBuf;
        recvBuf = nullptr;
        UDP_LOG("SocketRecvCanceled");
        user->SocketRecvCanceled(this, buf);
    }
    shutdownRequested = false;
    shutdownReason r = reason;
    reason = SOCKET_SHUTDOWN_NORMAL;
    SocketShutdown(r);
}
