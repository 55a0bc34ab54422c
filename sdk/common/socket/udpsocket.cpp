#include "sdk/common/socket/udpsocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <netinet/ip.h>
#include <unistd.h>

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/socket_address.h"
#include "sdk/common/socket/socket_fd.h"
#include "sdk/common/socket/socket_ip.h"
#include "sdk/common/socket/socket_options.h"
#include "sdk/common/text/str_ip.h"
#include "sdk/common/text/str_null.h"

namespace {

}  // namespace

UDPSocket::UDPSocket(IoMux* loop, USocket* user, IInstanceLog* log, UDPSocketProvider* provider)
    : useIPv6(false), loop(loop), user(user), log(log), provider(provider), posts(loop, this, States()),
      state(socketStates, SocketState::Closed, States()), recvBuf(nullptr), recvSize(0), multicast(false),
      reason(SOCKET_SHUTDOWN_NORMAL)
{
    memset(&remoteAddr, 0, sizeof(remoteAddr));
    memset(&localAddr, 0, sizeof(localAddr));
    memset(&mreq, 0, sizeof(mreq));
    memset(&mreq6, 0, sizeof(mreq6));
}

UDPSocket::~UDPSocket()
{
    if (!state.Is(SocketState::Closed)) ASSERT("UDPSocket::~UDPSocket deleted without waiting for SocketShutdown");
}

void UDPSocket::OpenSocket(bool useIPv6)
{
    if (!state.Is(SocketState::Closed)) ASSERT("UDPSocket::OpenSocket socket already opened");
    this->useIPv6 = useIPv6;
    if (!OpenDescriptor()) {
        reason = SOCKET_SHUTDOWN_OPEN_FAILED;
        posts.Note();
        return;
    }
    state.Move(SocketState::Opened);
}

bool UDPSocket::OpenDescriptor()
{
    Logger().Op("OpenSocket%s", useIPv6 ? "IPv6" : "IPv4");
    fd = socket(useIPv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) {
        Logger().Op("OpenSocket socket() failed(%u : %s)", errno, strerror(errno));
        fd = -1;
        return false;
    }
    SocketLogger l = Logger();
    SocketOpenNonBlocking(l, fd);
    SocketOpenBlockSigpipe(l);
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0)
        l.Op("OpenSocket setsockopt(SO_BROADCAST) failed (%u : %s)", errno, strerror(errno));
    SocketSetTrafficClass(l, fd, useIPv6, 184, "OpenSocket");
    return true;
}

bool UDPSocket::IsMulticast(const char* text)
{
    Logger().Op("IsMulticast (%s)", str_or_empty(text));
    if (!text) return false;
    byte a6[16];
    if (inet_pton(AF_INET6, text, a6) == 1) return a6[0] == 0xFF;
    byte a4[4];
    if (inet_pton(AF_INET, text, a4) == 1) {
        Logger().Op("IsMulticast (%s) %u.%u.%u.%u", text, a4[0], a4[1], a4[2], a4[3]);
        return a4[0] >= 224 && a4[0] <= 239;
    }
    Logger().DebugOp("IsMulticast inet_pton failed for %s", text);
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
            Logger().DebugOp("%s failed to join multicast group (%u : %s)", method, errno, strerror(errno));
            return false;
        }
        if (setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &off, sizeof(off)) != 0)
            Logger().DebugOp("%s failed to set multicast loop off (%u : %s)", method, errno, strerror(errno));
        return true;
    }
    memset(&mreq, 0, sizeof(mreq));
    inet_pton(AF_INET, group, &mreq.imr_multiaddr);
    mreq.imr_interface.s_addr = htonl(INADDR_ANY);
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)) != 0) {
        Logger().DebugOp("%s failed to join multicast group (%u : %s)", method, errno, strerror(errno));
        return false;
    }
    byte offByte = 0;
    if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &offByte, sizeof(offByte)) != 0)
        Logger().DebugOp("%s failed to set multicast loop off (%u : %s)", method, errno, strerror(errno));
    return true;
}

bool UDPSocket::BindAddress(const char* text, u16 localPort)
{
    SocketLogger l = Logger();
    memset(&localAddr, 0, sizeof(localAddr));
    localAddr.ss_family = useIPv6 ? AF_INET6 : AF_INET;
    SocketAddressText parts;
    const char* host;
    u16 port = localPort;
    if (!SocketSplitBindText(l, useIPv6, text, &parts, &port, &host)) return false;
    multicast = IsMulticast(host);
    // A group is received on the any address.
    if (SocketBindIP(l, fd, useIPv6, multicast ? nullptr : host, port, text, &localAddr) != SOCKET_BIND_DONE) return false;
    return !multicast || JoinGroup(host, useIPv6 ? "BindIPv6" : "BindIPv4");
}

void UDPSocket::Bind(const char* text, u16 localPort)
{
    Logger().Op("Bind localAddr:%s localPort:%i", str_or_empty(text), localPort);
    if (state.Is(SocketState::Closed) && posts.Open()) OpenSocket(useIPv6);
    if (posts.CloseInsteadOfStart()) return;
    if (!state.Is(SocketState::Opened)) ASSERT("UDPSocket::Bind called but socketState != SST_OPENED");
    if (BindAddress(text, localPort)) {
        RegisterDescriptor();
        state.Move(SocketState::Binding);
    }
    else {
        InstanceLogPrintf(log, logFlag, "UDPSocket(%x)::Bind failed: %d on Port %d", SocketLogId(this), 0, localPort);
        state.Move(SocketState::BindFailed);
    }
    Post(EVENT_BIND_RESULT);
}

void UDPSocket::Connect(const char* address, const char* serverName)
{
    Logger().Op("Connect address:%s serverName:%s", str_or_empty(address), str_or_empty(serverName));
    if (state.Is(SocketState::Closed) && posts.Open()) OpenSocket(useIPv6);
    if (posts.CloseInsteadOfStart()) return;
    shutdownReason failed = SOCKET_SHUTDOWN_INVALID_ADDRESS;
    if (!address) Logger().Op("Connect no address");
    else failed = SocketConnectIP(Logger(), fd, useIPv6, address, false, &remoteAddr);
    if (failed != SOCKET_SHUTDOWN_NORMAL) {
        reason = failed;
        Shutdown();
        return;
    }
    if (!registered) RegisterDescriptor();
    Post(EVENT_CONNECT_COMPLETE);
    state.Move(SocketState::Connected);
}

void UDPSocket::GetLocalAddress(char* buf, unsigned size, u16* port)
{
    Logger().Op("GetLocalAddress useIPv6=%d size=%d", useIPv6, size);
    SocketLocalAddressText(fd, buf, size, port);
}

void UDPSocket::Shutdown()
{
    InstanceLogPrintf(log, logFlag, "UDPSocket::Shutdown(%08x,%08x)", SocketLogId(this), SocketLogId(user));
    // A socket whose open failed reports that when its user closes it, as a start would; one
    // that never tried to open has nothing to report.
    if (state.Is(SocketState::Closed) && reason != SOCKET_SHUTDOWN_OPEN_FAILED) posts.Note();
    else posts.Request();
}

void UDPSocket::SendDatagram(const void* buf, size_t len, const sockaddr_storage* to, const char* method)
{
    // A closing socket sends nothing more, but each Send has its result; a closed one is done.
    if (!posts.Open()) {
        Post(EVENT_SEND_RESULT);
        return;
    }
    if (state.Is(SocketState::Closed)) return;
    ssize_t n;
    if (to) n = sendto(fd, buf, len, MSG_NOSIGNAL, (const sockaddr*)to, SocketAddressLength(useIPv6));
    else n = SocketSend(fd, buf, len);
    if (n < 0) {
        if (to) Logger().Op("SendTo sendto() failed (%u : %s), fd:%u", errno, strerror(errno), fd);
        else Logger().Op("Send send() failed (%u : %s), fd:%u", errno, strerror(errno), fd);
    }
    Post(EVENT_SEND_RESULT);
}

void UDPSocket::Send(const void* buf, size_t len)
{
    Logger().Op("Send len:%i", (int)len);
    SocketHexDump(log, logFlag, buf, len);
    SendDatagram(buf, len, nullptr, "Send");
}

void UDPSocket::SendTo(const void* buf, size_t len, const byte* addr, u16 port)
{
    sockaddr_storage to;
    SocketAddressFrom16(useIPv6, addr, port, &to);
    char text[64];
    str::ip_to_text(text, sizeof(text), addr, true);
    Logger().Op("SendTo len:%i addr:%s:%u", (int)len, text, port);
    SocketHexDump(log, logFlag, buf, len);
    SendDatagram(buf, len, &to, "SendTo");
}

void UDPSocket::Recv(void* buf, size_t len, bool recvPartial)
{
    Logger().Op("Recv len:%i recvPartial:%i", (int)len, recvPartial);
    if (recvBuf) ASSERT("UDPSocket::Recv called with an already set receive buffer");
    if (!buf) ASSERT("UDPSocket::Recv called with NULL pointer to buffer ");
    recvBuf = buf;
    recvSize = len;
    if (!posts.Open() || state.Is(SocketState::Closed)) return;
    Post(EVENT_RECEIVE);
    // Also with a datagram waiting: the next pass may read before the posted receive runs.
    loop->FDArm(this, true, false);
}

void UDPSocket::SetQoS(int cls)
{
    SocketSetTrafficClass(Logger(), fd, useIPv6, cls == 2 ? 184 : cls == 1 ? 136 : 104, "SetQoS");
}

void UDPSocket::SetUser(USocket* user, bool* accepted, char** address, char** serverName)
{
    this->user = user;
}

void UDPSocket::SocketBindResult(const char* localAddr, u16 localPort)
{
    Logger().Op("SocketBindResult localAddr:%s localPort:%i", localAddr, localPort);
    user->SocketBindResult(this, localAddr, localPort);
}

void UDPSocket::SocketShutdown(shutdownReason reason)
{
    Logger().Op("SocketShutdown reason:%i", reason);
    user->SocketShutdown(this, reason);
}

void UDPSocket::RegisterDescriptor()
{
    loop->FDRegister(fd, this, false);
    loop->FDArm(this, false, false);
}

void UDPSocket::ReceiveData()
{
    if (!recvBuf) return;
    sockaddr_storage from;
    socklen_t fromLen = sizeof(from);
    memset(&from, 0, sizeof(from));
    ssize_t n = recvfrom(fd, recvBuf, recvSize, 0, (sockaddr*)&from, &fromLen);
    if (n < 0) {
        loop->FDArm(this, true, false);
        return;
    }
    void* buf = recvBuf;
    recvBuf = nullptr;
    byte addr[16];
    u16 port;
    SocketAddressTo16(&from, addr, &port);
    char text[64];
    str::ip_to_text(text, sizeof(text), addr, true);
    Logger().Op("SocketRecvFromResult len:%i addr:%s:%u", (int)n, text, port);
    SocketHexDump(log, logFlag, buf, (size_t)n);
    if (state.Is(SocketState::Connected)) user->SocketRecvResult(this, buf, (size_t)n);
    else user->SocketRecvFromResult(this, buf, (size_t)n, addr, port);
}

void UDPSocket::IoContextNotify(bool readable, bool writable)
{
    if (readable) ReceiveData();
    if (error && fd >= 0) {
        SocketReportError(Logger(), fd, true);
        // Reading SO_ERROR consumed the condition; a datagram socket goes on.
        error = 0;
    }
}

void UDPSocket::PostedCall(unsigned event)
{
    switch ((Event)event) {
    case EVENT_SEND_RESULT:
        Logger().Op("SocketSendResult");
        user->SocketSendResult(this);
        break;
    case EVENT_RECEIVE: ReceiveData(); break;
    case EVENT_BIND_RESULT: {
        // Without a descriptor (taken by a network change) the address it was bound to.
        sockaddr_storage sa = localAddr;
        SocketBoundAddress(fd, &sa);
        char text[64];
        u16 port;
        SocketAddressToText(&sa, text, sizeof(text), &port);
        if (state.Is(SocketState::BindFailed)) {
            state.Move(SocketState::Opened);
            port = 0;
        }
        else {
            localAddr = sa;
            if (state.Is(SocketState::Binding)) state.Move(SocketState::BindDone);
        }
        SocketBindResult(text, port);
        break;
    }
    case EVENT_CONNECT_COMPLETE:
        Logger().Op("SocketConnectComplete");
        user->SocketConnectComplete(this);
        break;
    }
}

void UDPSocket::FinalClose()
{
    state.Move(SocketState::Closed);
    SocketCloseDescriptor(loop, this);
    SocketCancelRecv(Logger(), user, this, recvBuf);
    shutdownReason r = reason;
    reason = SOCKET_SHUTDOWN_NORMAL;
    SocketShutdown(r);
}
