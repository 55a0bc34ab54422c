#include "sdk/common/tcpsocket.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include "sdk/common/debug_assert.h"
#include "sdk/common/instance_log.h"
#include "sdk/common/iomux.h"
#include "sdk/common/socket_address.h"
#include "sdk/common/socket_fd.h"
#include "sdk/common/tcpsocket_provider.h"

namespace {

constexpr u64 logFlag = 0x800;

const char* Text(const char* s)
{
    return s ? s : "";
}

char* Copy(const char* s)
{
    return s ? strdup(s) : nullptr;
}

}  // namespace

#define TCP_LOG(fmt, ...) \
    InstanceLogPrintf(log, logFlag, "TCPSocket(%08x,%08x)::" fmt, SocketLogId(this), SocketLogId(user) __VA_OPT__(, ) __VA_ARGS__)

TCPSocket::TCPSocket(IoMux* loop, USocket* user, IInstanceLog* log, TCPSocketProvider* provider)
    : loop(loop), log(log), provider(provider), user(user), useIPv6(false), state(SST_CLOSED), recvBuf(nullptr),
      recvLen(0), recvd(0), recvPartial(false), pending(0), shutdownRequested(false), reason(SOCKET_SHUTDOWN_NORMAL),
      server(false), accepted(false), acceptedFd(-1), address(nullptr), serverName(nullptr)
{
    memset(&remoteAddr, 0, sizeof(remoteAddr));
    memset(&localAddr, 0, sizeof(localAddr));
}

TCPSocket::~TCPSocket()
{
    if (state != SST_CLOSED) ASSERT("TCPSocket::~TCPSocket deleted without waiting for SocketShutdown");
    free(address);
    free(serverName);
}

void TCPSocket::OpenSocket(bool useIPv6)
{
    if (state != SST_CLOSED) ASSERT("TCPSocket::OpenSocket socket already opened");
    TCP_LOG("OpenSocket");
    this->useIPv6 = useIPv6;
    fd = socket(useIPv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) {
        TCP_LOG("OpenSocket socket() failed(%u : %s)", errno, strerror(errno));
        fd = -1;
        reason = SOCKET_SHUTDOWN_OPEN_FAILED;
        Shutdown();
        return;
    }
    state = SST_OPENED;
    bool ok = true;
    switch (SocketSetNonBlocking(fd)) {
    case SOCKET_NONBLOCKING_GETFL_FAILED:
        TCP_LOG("OpenSocket fcntl(F_GETFL) failed (%u : %s)", errno, strerror(errno));
        ok = false;
        break;
    case SOCKET_NONBLOCKING_SETFL_FAILED:
        TCP_LOG("OpenSocket fcntl(F_SETFL) failed (%u : %s)", errno, strerror(errno));
        ok = false;
        break;
    case SOCKET_NONBLOCKING_OK: break;
    }
    int on = 1, count = 10, idle = 30, interval = 1;
    if (ok && setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) != 0) {
        TCP_LOG("OpenSocket setsockopt(SO_KEEPALIVE) failed (%u : %s)", errno, strerror(errno));
        ok = false;
    }
    if (ok) {
        if (setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof(count)) != 0)
            TCP_LOG("OpenSocket setsockopt(TCP_KEEPCNT) failed (%u : %s)", errno, strerror(errno));
        if (setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle)) != 0)
            TCP_LOG("OpenSocket setsockopt(TCP_KEEPIDLE) failed (%u : %s)", errno, strerror(errno));
        if (setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval)) != 0)
            TCP_LOG("OpenSocket setsockopt(TCP_KEEPINTVL) failed (%u : %s)", errno, strerror(errno));
    }
    if (ok && setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0) {
        TCP_LOG("OpenSocket setsockopt(TCP_NODELAY) failed (%u : %s)", errno, strerror(errno));
        ok = false;
    }
    // SIGPIPE per socket: every send passes MSG_NOSIGNAL.
    if (ok && !SocketBlockSigpipe()) {
        TCP_LOG("OpenSocket sigprocmask(SIG_BLOCK) failed (%u : %s)", errno, strerror(errno));
        ok = false;
    }
    if (!ok) {
        reason = SOCKET_SHUTDOWN_OPEN_FAILED;
        Shutdown();
    }
}

void TCPSocket::Post(Event event)
{
    pending++;
    loop->PostExec(this, (void*)(intptr_t)event);
}

bool TCPSocket::ConnectIPv4(const char* text)
{
    memset(&remoteAddr, 0, sizeof(remoteAddr));
    SocketAddressText parts;
    if (!SocketSplitIPv4(text, 0, &parts) || parts.port == 0 ||
        !SocketMakeAddress(false, parts.host, parts.port, &remoteAddr)) {
        TCP_LOG("ConnectIPv4 \"%s\" is not a valid IPv4 address", parts.host[0] ? parts.host : text);
        reason = SOCKET_SHUTDOWN_INVALID_ADDRESS;
        return false;
    }
    if (connect(fd, (sockaddr*)&remoteAddr, SocketAddressLength(false)) != 0 && errno != EINPROGRESS) {
        TCP_LOG("ConnectIPv4 address:%s connect() failed (%u : %s)", text, errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_CONNECT_FAILED;
        return false;
    }
    return true;
}

bool TCPSocket::ConnectIPv6(const char* text)
{
    memset(&remoteAddr, 0, sizeof(remoteAddr));
    SocketAddressText parts;
    if (!SocketSplitIPv6(text, 0, &parts) || parts.port == 0 ||
        !SocketMakeAddress(true, parts.host, parts.port, &remoteAddr)) {
        TCP_LOG("ConnectIPv6 \"%s\" is not a valid IPv6 address", text);
        reason = SOCKET_SHUTDOWN_INVALID_ADDRESS;
        return false;
    }
    if (connect(fd, (sockaddr*)&remoteAddr, SocketAddressLength(true)) != 0 && errno != EINPROGRESS) {
        TCP_LOG("ConnectIPv6 address:%s connect() failed (%u : %s)", text, errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_CONNECT_FAILED;
        return false;
    }
    return true;
}

void TCPSocket::Connect(const char* text, const char* name)
{
    TCP_LOG("Connect address:%s serverName:%s", Text(text), Text(name));
    if (state == SST_CLOSED && !shutdownRequested) OpenSocket(useIPv6);
    if (shutdownRequested) {
        if (!pending) {
            state = SST_SHUTDOWN_PENDING;
            Shutdown();
        }
        return;
    }
    if (state != SST_OPENED) ASSERT("TCPSocket::Connect called, but socketState != SST_OPENED");
    free(address);
    free(serverName);
    address = Copy(text);
    serverName = Copy(name);
    bool ok;
    if (!text) {
        reason = SOCKET_SHUTDOWN_INVALID_ADDRESS;
        ok = false;
    }
    else {
        ok = useIPv6 ? ConnectIPv6(text) : ConnectIPv4(text);
    }
    if (!ok) {
        Shutdown();
        return;
    }
    loop->FDRegister(fd, this, true);
    SocketActivity(false, false);
    state = SST_CONNECTING;
}

bool TCPSocket::BindIPv4(const char* text, u16 localPort)
{
    memset(&localAddr, 0, sizeof(localAddr));
    localAddr.ss_family = AF_INET;
    SocketAddressText parts;
    if (!text) {
        SocketMakeAnyAddress(false, localPort, &localAddr);
    }
    else if (!SocketSplitIPv4(text, localPort, &parts) || !SocketMakeAddress(false, parts.host, parts.port, &localAddr)) {
        TCP_LOG("BindIPv4 \"%s\" is not a valid IPv4 address", text);
        errno = 0;
        reason = SOCKET_SHUTDOWN_INVALID_ADDRESS;
        return false;
    }
    if (bind(fd, (sockaddr*)&localAddr, SocketAddressLength(false)) != 0) {
        reason = errno == EADDRINUSE ? SOCKET_SHUTDOWN_ADDRESS_IN_USE : SOCKET_SHUTDOWN_BIND_FAILED;
        TCP_LOG("BindIPv4 bind() failed (%u : %s)", errno, strerror(errno));
        return false;
    }
    return true;
}

bool TCPSocket::BindIPv6(const char* text, u16 localPort)
{
    memset(&localAddr, 0, sizeof(localAddr));
    localAddr.ss_family = AF_INET6;
    SocketAddressText parts;
    if (!text) {
        SocketMakeAnyAddress(true, localPort, &localAddr);
    }
    else if (!SocketSplitIPv6(text, localPort, &parts) || !SocketMakeAddress(true, parts.host, parts.port, &localAddr)) {
        TCP_LOG("BindIPv6 \"%s\" is not a valid IPv6 address", text);
        errno = 0;
        reason = SOCKET_SHUTDOWN_INVALID_ADDRESS;
        return false;
    }
    if (bind(fd, (sockaddr*)&localAddr, SocketAddressLength(true)) != 0) {
        reason = errno == EADDRINUSE ? SOCKET_SHUTDOWN_ADDRESS_IN_USE : SOCKET_SHUTDOWN_BIND_FAILED;
        TCP_LOG("BindIPv6 bind() failed (%u : %s)", errno, strerror(errno));
        return false;
    }
    return true;
}

void TCPSocket::Bind(const char* localAddr, u16 localPort)
{
    Bind(localAddr, localPort, true);
}

void TCPSocket::Bind(const char* text, u16 localPort, bool reuseAddr)
{
    TCP_LOG("Bind localAddr:%s localPort:%u reuseAddr=%u", Text(text), localPort, reuseAddr);
    if (state == SST_CLOSED && !shutdownRequested) OpenSocket(useIPv6);
    if (shutdownRequested) {
        if (!pending) {
            state = SST_SHUTDOWN_PENDING;
            Shutdown();
        }
        return;
    }
    if (state != SST_OPENED) ASSERT("TCPSocket::Bind called but socketState != SST_OPENED");
    int reuse = reuseAddr ? 1 : 0;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) != 0) {
        TCP_LOG("Bind setsockopt(SO_REUSEADDR) failed (%u : %s)", errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_BIND_FAILED;
        Shutdown();
        return;
    }
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &reuse, sizeof(reuse));
    if (!(useIPv6 ? BindIPv6(text, localPort) : BindIPv4(text, localPort))) {
        Shutdown();
        return;
    }
    server = true;
    state = SST_BINDING;
    Post(EVENT_BIND_RESULT);
}

void TCPSocket::Listen()
{
    TCP_LOG("Listen");
    if (shutdownRequested) return;
    if (state != SST_BINDING && state != SST_BIND_DONE) ASSERT("TCPSocket::Listen socketStatus need to be SST_BIND_DONE!");
    if (listen(fd, 128) != 0) {
        TCP_LOG("Listen listen() failed (%u : %s)", errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_LISTEN_FAILED;
        Shutdown();
        return;
    }
    loop->FDRegister(fd, this, true);
    SocketActivity(false, false);
    state = SST_LISTENING;
}

bool TCPSocket::DoAccept()
{
    if (state != SST_LISTENING) return true;
    sockaddr_storage peer;
    socklen_t len = SocketAddressLength(useIPv6);
    memset(&peer, 0, sizeof(peer));
    int nfd = accept(fd, (sockaddr*)&peer, &len);
    int err = errno;
    SocketActivity(true, false);
    if (nfd < 0) {
        if (err == ECONNABORTED || err == EAGAIN || err == EWOULDBLOCK) return true;
        TCP_LOG("DoAccept accept() failed (%u : %s)", err, strerror(err));
        reason = SOCKET_SHUTDOWN_ACCEPT_FAILED;
        return false;
    }
    acceptedFd = nfd;
    char text[64];
    u16 port;
    SocketAddressToText(&peer, text, sizeof(text), &port);
    state = SST_NEED_ACCEPT;
    free(address);
    char kept[80];
    snprintf(kept, sizeof(kept), strchr(text, ':') ? "[%s]:%u" : "%s:%u", text, port);
    address = strdup(kept);
    TCP_LOG("SocketListenResult remoteAddr:%s remotePort:%i", text, port);
    user->SocketListenResult(this, text, port);
    Post(EVENT_ACCEPT);
    return true;
}

void TCPSocket::Accept(USocket* remoteUser)
{
    TCP_LOG("Accept remoteUser:%08x", SocketLogId(remoteUser));
    if (!server) ASSERT("TCPSocket::Accept called, but socket is not initialized as server");
    if (state != SST_NEED_ACCEPT) ASSERT("TCPSocket::Accept called, but socketStatus != SST_NEED_ACCEPT");
    state = SST_LISTENING;
    if (!remoteUser) {
        close(acceptedFd);
        acceptedFd = -1;
        return;
    }
    char text[64] = "";
    u16 port = 0;
    SocketLocalAddressText(acceptedFd, text, sizeof(text), &port);
    TCPSocket* socket = provider->NewSocket(loop, remoteUser, log);
    socket->accepted = true;
    socket->useIPv6 = useIPv6;
    socket->state = SST_CONNECTED;
    loop->FDUnblock(acceptedFd);
    loop->FDRegister(acceptedFd, socket, true);
    socket->SocketActivity(false, false);
    acceptedFd = -1;
    InstanceLogPrintf(log, logFlag, "TCPSocket(%08x,%08x)::SocketAcceptComplete localAddr:%s localPort:%i",
                      SocketLogId(socket), SocketLogId(remoteUser), text, port);
    remoteUser->SocketAcceptComplete(socket);
}

void TCPSocket::GetLocalAddress(char* buf, unsigned size, u16* port)
{
    TCP_LOG("GetLocalAddress useIPv6=%d size=%d", useIPv6, size);
    SocketLocalAddressText(fd, buf, size, port);
}

void TCPSocket::Shutdown()
{
    InstanceLogPrintf(log, logFlag, "TCPSocket::Shutdown(%08x,%08x)", SocketLogId(this), SocketLogId(user));
    shutdownRequested = true;
    if (state != SST_CLOSED && !pending) Post(EVENT_SHUTDOWN);
}

void TCPSocket::Send(const void* buf, size_t len)
{
    TCP_LOG("Send len:%i", (int)len);
    SocketHexDump(log, logFlag, buf, len);
    if (shutdownRequested || state == SST_CLOSED) return;
    if (server) ASSERT("TCPSocket::Send called for socket that is initialized as server");
    if (!queue.Empty()) {
        queue.Append(buf, len);
        return;
    }
    ssize_t n = SocketSend(fd, buf, len);
    int err = errno;
    SocketActivity(false, true);
    if (n >= 0 && (size_t)n == len) {
        Post(EVENT_SEND_RESULT);
        return;
    }
    if (n >= 0) {
        TCP_LOG("Send() could not send all data(sended : %u, needed to send : %u, diff : %u) - going to cache data to send it later",
                (unsigned)n, (unsigned)len, (unsigned)(len - (size_t)n));
        queue.Append((const byte*)buf + n, len - (size_t)n);
        Post(EVENT_WAIT_WRITABLE);
        return;
    }
    if (err == EAGAIN || err == EWOULDBLOCK) {
        TCP_LOG("Send() send() returned EAGAIN - going to cache data to send it later");
        queue.Append(buf, len);
        Post(EVENT_WAIT_WRITABLE);
        return;
    }
    reason = err == ECONNRESET ? SOCKET_SHUTDOWN_CLOSED_BY_PEER : SOCKET_SHUTDOWN_SOCKET_ERROR;
    TCP_LOG("Send send() failed (%u : %s), fd:%u", err, strerror(err), fd);
    Shutdown();
}

bool TCPSocket::SendQueuedData()
{
    while (!queue.Empty()) {
        size_t written, left;
        SocketSendQueue::Step step = queue.SendHead(fd, &written, &left);
        int err = errno;
        SocketActivity(false, true);
        if (step == SocketSendQueue::SEND_AGAIN) break;
        if (step == SocketSendQueue::SEND_FAILED) {
            reason = err == ECONNRESET ? SOCKET_SHUTDOWN_CLOSED_BY_PEER : SOCKET_SHUTDOWN_SOCKET_ERROR;
            TCP_LOG("SendQueuedData send() failed (%u : %s)", err, strerror(err));
            return false;
        }
        TCP_LOG("SendQueuedData() queued data sent (%i of %i bytes)", (int)written, (int)(written + left));
        if (step == SocketSendQueue::SENT_PART) break;
        TCP_LOG("SocketSendResult");
        user->SocketSendResult(this);
    }
    // A descriptor reported writable many times in a row loses its write interest until other
    // activity; the post counts as such, so queued data is never left waiting.
    if (!queue.Empty()) Post(EVENT_WAIT_WRITABLE);
    return true;
}

bool TCPSocket::ReceiveData()
{
    ssize_t n;
    if (recvBuf) {
        n = recv(fd, recvBuf + recvd, recvLen - recvd, 0);
    }
    else {
        n = SocketPeek(fd);
    }
    int err = errno;
    if (recvBuf) SocketActivity(true, false);
    if (n < 0) {
        if (err == EAGAIN || err == EWOULDBLOCK) return true;
        TCP_LOG("ReceiveData recv() failed (%u : %s)", err, strerror(err));
        reason = SOCKET_SHUTDOWN_SOCKET_ERROR;
        return false;
    }
    if (n == 0) {
        reason = SOCKET_SHUTDOWN_CLOSED_BY_PEER;
        return false;
    }
    if (!recvBuf) return true;
    recvd += (size_t)n;
    if (recvd == recvLen || recvPartial) {
        byte* buf = recvBuf;
        size_t len = recvd;
        recvBuf = nullptr;
        TCP_LOG("SocketRecvResult len:%i", (int)len);
        SocketHexDump(log, logFlag, buf, len);
        user->SocketRecvResult(this, buf, len);
        return true;
    }
    if (error) {
        reason = SOCKET_SHUTDOWN_SOCKET_ERROR;
        return false;
    }
    if (hangup) {
        reason = SOCKET_SHUTDOWN_CLOSED_BY_PEER;
        return false;
    }
    return true;
}

void TCPSocket::Recv(void* buf, size_t len, bool partial)
{
    TCP_LOG("Recv len:%i recvPartial:%i", (int)len, partial);
    if (server) ASSERT("TCPSocket::Recv called for socket that is initialized as server");
    if (recvBuf) ASSERT("TCPSocket::Recv called with an already set receive buffer");
    if (!buf) ASSERT("TCPSocket::Recv called with NULL pointer to buffer ");
    recvBuf = (byte*)buf;
    recvLen = len;
    recvd = 0;
    recvPartial = partial;
    if (shutdownRequested || state == SST_CLOSED) return;
    if (len == 0) {
        Post(EVENT_RECV_ZERO);
        return;
    }
    if (SocketPeek(fd) > 0) {
        Post(EVENT_RECEIVE);
    }
    else if (hangup || error) {
        state = SST_SHUTDOWN_PENDING;
        Post(EVENT_SHUTDOWN);
    }
}

void TCPSocket::SetQoS(int cls)
{
    if (cls != 1 && cls != 2) return;
    int tc = cls == 2 ? 184 : 136;
    if (useIPv6) {
        if (setsockopt(fd, IPPROTO_IPV6, IPV6_TCLASS, &tc, sizeof(tc)) != 0)
            TCP_LOG("SetQoS setsockopt(IPV6_TCLASS) failed (%u : %s)", errno, strerror(errno));
    }
    else if (setsockopt(fd, IPPROTO_IP, IP_TOS, &tc, sizeof(tc)) != 0) {
        TCP_LOG("SetQoS setsockopt(IP_TOS) failed (%u : %s)", errno, strerror(errno));
    }
}

void TCPSocket::SetUser(USocket* user, bool* accepted, char** address, char** serverName)
{
    this->user = user;
    if (accepted) *accepted = this->accepted;
    if (address) *address = this->address;
    if (serverName) *serverName = this->serverName;
}

void TCPSocket::IoContextNotify(bool readable, bool writable)
{
    TCP_LOG("IoContextNotify getsockopt() isError:%u isHangup:%u", error, hangup);
    int err = 0;
    socklen_t len = sizeof(err);
    if (error) {
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            TCP_LOG("IoContextNotify getsockopt() failed (%u : %s)", errno, strerror(errno));
        else
            TCP_LOG("IoContextNotify socket error (%u : %s)", err, strerror(err));
    }
    if (writable) {
        if (state == SST_CONNECTING) {
            if (!error && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
                TCP_LOG("IoContextNotify getsockopt() failed (%u : %s)", errno, strerror(errno));
                FinalClose();
                return;
            }
            if (err) {
                TCP_LOG("IoContextNotify socket connection failed (%u : %s)", err, strerror(err));
                reason = SOCKET_SHUTDOWN_CONNECT_FAILED;
                FinalClose();
                return;
            }
            state = SST_CONNECTED;
            char text[64] = "";
            u16 port = 0;
            SocketLocalAddressText(fd, text, sizeof(text), &port);
            TCP_LOG("SocketConnectComplete localAddr:%s localPort:%i", text, port);
            user->SocketConnectComplete(this);
        }
        if (!queue.Empty() && !SendQueuedData()) {
            FinalClose();
            return;
        }
        if (queue.Empty() && shutdownRequested && !pending && state != SST_CLOSED) {
            FinalClose();
            return;
        }
    }
    if (readable && !(server ? DoAccept() : ReceiveData())) {
        FinalClose();
        return;
    }
    if (state == SST_CLOSED || (!error && !hangup)) return;
    if (state == SST_CONNECTING) reason = SOCKET_SHUTDOWN_CONNECT_FAILED;  // the attempt ended in an error
    else if (error && err != ECONNABORTED) reason = SOCKET_SHUTDOWN_SOCKET_ERROR;
    else if (hangup) reason = error ? SOCKET_SHUTDOWN_SOCKET_ERROR : SOCKET_SHUTDOWN_CLOSED_BY_PEER;
    else return;
    if (!shutdownRequested && SocketPeek(fd) > 0) return;  // the user reads what is left first
    FinalClose();
}

void TCPSocket::IoExec(void* data)
{
    pending--;
    switch ((Event)(intptr_t)data) {
    case EVENT_SEND_RESULT:
        TCP_LOG("SocketSendResult");
        user->SocketSendResult(this);
        break;
    case EVENT_RECEIVE:
        if (!ReceiveData()) {
            FinalClose();
            return;
        }
        break;
    case EVENT_BIND_RESULT: {
        char text[64] = "";
        u16 port = 0;
        SocketLocalAddressText(fd, text, sizeof(text), &port);
        // The address as bound (the system's port for port 0), for binding again after a network change.
        socklen_t len = sizeof(localAddr);
        sockaddr_storage bound;
        if (getsockname(fd, (sockaddr*)&bound, &len) == 0) localAddr = bound;
        if (state == SST_BINDING) state = SST_BIND_DONE;
        TCP_LOG("SocketBindResult localAddr:%s localPort:%i", text, port);
        user->SocketBindResult(this, text, port);
        break;
    }
    case EVENT_ACCEPT:
        if (!DoAccept()) {
            FinalClose();
            return;
        }
        break;
    case EVENT_RECV_ZERO: {
        byte* buf = recvBuf;
        recvBuf = nullptr;
        TCP_LOG("SocketRecvResult len:%i", 0);
        user->SocketRecvResult(this, buf, 0);
        break;
    }
    case EVENT_SHUTDOWN:
    case EVENT_WAIT_WRITABLE: break;
    }
    if ((shutdownRequested || state == SST_SHUTDOWN_PENDING) && !pending && state != SST_CLOSED &&
        (state == SST_SHUTDOWN_PENDING || reason != SOCKET_SHUTDOWN_NORMAL || queue.Empty()))
        FinalClose();
}

void TCPSocket::FinalClose()
{
    if (pending) {
        state = SST_SHUTDOWN_PENDING;
        return;
    }
    state = SST_CLOSED;
    SocketCloseDescriptor(loop, this);
    if (acceptedFd >= 0) {
        close(acceptedFd);
        acceptedFd = -1;
    }
    if (recvBuf) {
        byte* buf = recvBuf;
        recvBuf = nullptr;
        TCP_LOG("SocketRecvCanceled");
        user->SocketRecvCanceled(this, buf);
    }
    server = false;
    shutdownRequested = false;
    shutdownReason r = reason;
    reason = SOCKET_SHUTDOWN_NORMAL;
    TCP_LOG("SocketShutdown reason:%i", r);
    user->SocketShutdown(this, r);
}
