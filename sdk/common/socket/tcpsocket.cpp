#include "sdk/common/socket/tcpsocket.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/socket_address.h"
#include "sdk/common/socket/socket_fd.h"
#include "sdk/common/socket/socket_ip.h"
#include "sdk/common/socket/socket_options.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/text/str_dup.h"
#include "sdk/common/text/str_null.h"

namespace {

const StreamSocketKind tcpKind = {
    "TCPSocket",
    0x800,
    "TCPSocket::Listen socketStatus need to be SST_BIND_DONE!",
    "TCPSocket::Accept called, but socket is not initialized as server",
    "TCPSocket::Accept called, but socketStatus != SST_NEED_ACCEPT",
    "TCPSocket::Send called for socket that is initialized as server",
    "TCPSocket::Recv called for socket that is initialized as server",
    "TCPSocket::Recv called with an already set receive buffer",
    "TCPSocket::Recv called with NULL pointer to buffer ",
    {"TCPSocket::Shutdown", ""},
    {"TCPSocket",
     "::Send() could not send all data(sended : % u, needed to send : % u, diff : % u) - going to cache data to send it later"},
    {"TCPSocket", "::Send() send() returned EAGAIN - going to cache data to send it later"},
    "Send send() failed (%u : %s), fd:%u",
    "SendQueuedData send() failed (%u : %s)",
    "SendQueuedData() queued data sent (%i of %i bytes)",
    "ReceiveData recv() failed (%u : %s)",
    "Listen listen() failed (%u : %s)",
    "DoAccept accept() failed (%u : %s)",
    "IoContextNotify getsockopt() isError:%u isHangup:%u",
    true,   // ipAddresses
    false,  // conditionToDebug
    false,  // queueWhileConnecting
    true,   // strictFlags
    true,   // closeOnEventFailure
};

}  // namespace

TCPSocket::TCPSocket(IoMux* loop, USocket* user, IInstanceLog* log, TCPSocketProvider* provider)
    : StreamSocket(tcpKind, loop, user, log), provider(provider), useIPv6(false), accepted(false), address(nullptr),
      serverName(nullptr)
{
    memset(&remoteAddr, 0, sizeof(remoteAddr));
    memset(&localAddr, 0, sizeof(localAddr));
}

TCPSocket::~TCPSocket()
{
    if (!state.Is(SocketState::Closed)) ASSERT("TCPSocket::~TCPSocket deleted without waiting for SocketShutdown");
    free(address);
    free(serverName);
}

void TCPSocket::OpenSocket(bool useIPv6)
{
    if (!state.Is(SocketState::Closed)) ASSERT("TCPSocket::OpenSocket socket already opened");
    this->useIPv6 = useIPv6;
    bool ok = OpenDescriptor();
    if (fd >= 0) state.Move(SocketState::Opened);
    if (!ok) {
        reason = SOCKET_SHUTDOWN_OPEN_FAILED;
        Shutdown();
    }
}

bool TCPSocket::OpenDescriptor()
{
    SocketLogger l = Logger();
    l.Op("OpenSocket");
    fd = socket(useIPv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) {
        l.Op("OpenSocket socket() failed(%u : %s)", errno, strerror(errno));
        fd = -1;
        return false;
    }
    bool ok = SocketOpenNonBlocking(l, fd);
    int on = 1, count = 10, idle = 30, interval = 1;
    if (ok && setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) != 0) {
        l.Op("OpenSocket setsockopt(SO_KEEPALIVE) failed (%u : %s)", errno, strerror(errno));
        ok = false;
    }
    if (ok) {
        if (setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof(count)) != 0)
            l.Op("OpenSocket setsockopt(TCP_KEEPCNT) failed (%u : %s)", errno, strerror(errno));
        if (setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle)) != 0)
            l.Op("OpenSocket setsockopt(TCP_KEEPIDLE) failed (%u : %s)", errno, strerror(errno));
        if (setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval)) != 0)
            l.Op("OpenSocket setsockopt(TCP_KEEPINTVL) failed (%u : %s)", errno, strerror(errno));
    }
    if (ok && setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0) {
        l.Op("OpenSocket setsockopt(TCP_NODELAY) failed (%u : %s)", errno, strerror(errno));
        ok = false;
    }
    return ok && SocketOpenBlockSigpipe(l);
}

void TCPSocket::Connect(const char* text, const char* name)
{
    Logger().Op("Connect address:%s serverName:%s", str_or_empty(text), str_or_empty(name));
    if (state.Is(SocketState::Closed) && posts.Open()) OpenSocket(useIPv6);
    if (posts.CloseInsteadOfStart()) return;
    if (!state.Is(SocketState::Opened)) ASSERT("TCPSocket::Connect called, but socketState != SST_OPENED");
    free(address);
    free(serverName);
    address = str_dup(text);
    serverName = str_dup(name);
    shutdownReason failed =
        text ? SocketConnectIP(Logger(), fd, useIPv6, text, true, &remoteAddr) : SOCKET_SHUTDOWN_INVALID_ADDRESS;
    if (failed != SOCKET_SHUTDOWN_NORMAL) {
        reason = failed;
        Shutdown();
        return;
    }
    RegisterDescriptor(fd);
    SocketActivity(false, false);
    state.Move(SocketState::Connecting);
}

void TCPSocket::Bind(const char* localAddr, u16 localPort)
{
    Bind(localAddr, localPort, true);
}

void TCPSocket::Bind(const char* text, u16 localPort, bool reuseAddr)
{
    SocketLogger l = Logger();
    l.Op("Bind localAddr:%s localPort:%u reuseAddr=%u", str_or_empty(text), localPort, reuseAddr);
    if (state.Is(SocketState::Closed) && posts.Open()) OpenSocket(useIPv6);
    if (posts.CloseInsteadOfStart()) return;
    if (!state.Is(SocketState::Opened)) ASSERT("TCPSocket::Bind called but socketState != SST_OPENED");
    int reuse = reuseAddr ? 1 : 0;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) != 0) {
        l.Op("Bind setsockopt(SO_REUSEADDR) failed (%u : %s)", errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_BIND_FAILED;
        Shutdown();
        return;
    }
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &reuse, sizeof(reuse));
    SocketAddressText parts;
    const char* host;
    u16 port = localPort;
    SocketBindStep step = SOCKET_BIND_INVALID;
    if (SocketSplitBindText(l, useIPv6, text, &parts, &port, &host))
        step = SocketBindIP(l, fd, useIPv6, host, port, text, &localAddr);
    if (step != SOCKET_BIND_DONE) {
        if (step == SOCKET_BIND_INVALID) reason = SOCKET_SHUTDOWN_INVALID_ADDRESS;
        else reason = errno == EADDRINUSE ? SOCKET_SHUTDOWN_ADDRESS_IN_USE : SOCKET_SHUTDOWN_BIND_FAILED;
        Shutdown();
        return;
    }
    state.Move(SocketState::Binding);
    Post(EVENT_BIND_RESULT);
}

bool TCPSocket::TakeConnection(int connection, const sockaddr_storage* peer, char* text, unsigned size, u16* port)
{
    SocketAddressToText(peer, text, size, port);
    free(address);
    char kept[80];
    snprintf(kept, sizeof(kept), strchr(text, ':') ? "[%s]:%u" : "%s:%u", text, *port);
    address = strdup(kept);
    return true;
}

StreamSocket* TCPSocket::NewAcceptedSocket(USocket* remoteUser)
{
    TCPSocket* socket = provider->NewSocket(loop, remoteUser, log);
    socket->accepted = true;
    socket->useIPv6 = useIPv6;
    return socket;
}

void TCPSocket::BoundAddress(char* text, unsigned size, u16* port)
{
    // The address as bound (the system's port for port 0), for binding again after a network
    // change; a network change that took the descriptor kept it before.
    SocketBoundAddress(fd, &localAddr);
    SocketAddressToText(&localAddr, text, size, port);
}

void TCPSocket::GetLocalAddress(char* buf, unsigned size, u16* port)
{
    Logger().Op("GetLocalAddress useIPv6=%d size=%d", useIPv6, size);
    SocketLocalAddressText(fd, buf, size, port);
}

void TCPSocket::SetQoS(int cls)
{
    if (cls != 1 && cls != 2) return;
    SocketSetTrafficClass(Logger(), fd, useIPv6, cls == 2 ? 184 : 136, "SetQoS");
}

void TCPSocket::SetUser(USocket* user, bool* accepted, char** address, char** serverName)
{
    this->user = user;
    if (accepted) *accepted = this->accepted;
    if (address) *address = this->address;
    if (serverName) *serverName = this->serverName;
}

void TCPSocket::ConditionSeen(int err)
{
    if (state.Is(SocketState::Connecting)) reason = SOCKET_SHUTDOWN_CONNECT_FAILED;  // the attempt ended in an error
    else if (error && err != ECONNABORTED) reason = SOCKET_SHUTDOWN_SOCKET_ERROR;
    else if (hangup) reason = error ? SOCKET_SHUTDOWN_SOCKET_ERROR : SOCKET_SHUTDOWN_CLOSED_BY_PEER;
    else return;
    if (!posts.Requested() && SocketPeek(fd) > 0) {
        WaitForBuffer();  // the user reads what is left first
        return;
    }
    posts.Force();
}
