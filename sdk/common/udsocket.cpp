#include "sdk/common/udsocket.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "sdk/common/debug_assert.h"
#include "sdk/common/instance_log.h"
#include "sdk/common/iomux.h"
#include "sdk/common/socket_fd.h"
#include "sdk/common/udsocket_provider.h"

namespace {

constexpr u64 logFlag = 0x1000;

const char* Text(const char* s)
{
    return s ? s : "";
}

// The socket file is for the owner only.
constexpr mode_t socketFileMode = 0600;

void MakeAddress(const char* path, sockaddr_un* sa)
{
    memset(sa, 0, sizeof(*sa));
    sa->sun_family = AF_UNIX;
    memcpy(sa->sun_path, path, strlen(path) + 1);
}

}  // namespace

#define UDS_LOG(fmt, ...) \
    InstanceLogPrintf(log, logFlag, "UDSocket(%08x,%08x)::" fmt, SocketLogId(this), SocketLogId(user) __VA_OPT__(, ) __VA_ARGS__)
#define UDS_DEBUG(fmt, ...) \
    SocketDebugPrintf("UDSocket(%08x,%08x)::" fmt, SocketLogId(this), SocketLogId(user) __VA_OPT__(, ) __VA_ARGS__)

UDSocket::UDSocket(IoMux* loop, USocket* user, IInstanceLog* log, UDSocketProvider* provider)
    : loop(loop), log(log), provider(provider), user(user), state(SST_CLOSED), recvBuf(nullptr), recvLen(0), recvd(0),
      recvPartial(false), pending(0), shutdownRequested(false), reason(SOCKET_SHUTDOWN_NORMAL), server(false),
      acceptedFd(-1)
{
}

UDSocket::~UDSocket()
{
    if (state != SST_CLOSED) ASSERT("UDSocket::~UDSocket deleted without waiting for SocketShutdown");
}

void UDSocket::OpenSocket()
{
    if (state != SST_CLOSED) ASSERT("UDSocket::OpenSocket Socket already opened");
    UDS_LOG("OpenSocket");
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        UDS_LOG("OpenSocket socket() failed (%u : %s)", errno, strerror(errno));
        fd = -1;
        reason = SOCKET_SHUTDOWN_OPEN_FAILED;
        Shutdown();
        return;
    }
    state = SST_OPENED;
    bool ok = true;
    switch (SocketSetNonBlocking(fd)) {
    case SOCKET_NONBLOCKING_GETFL_FAILED:
        UDS_LOG("OpenSocket fcntl(F_GETFL) failed (%u : %s)", errno, strerror(errno));
        ok = false;
        break;
    case SOCKET_NONBLOCKING_SETFL_FAILED:
        UDS_LOG("OpenSocket fcntl(F_SETFL) failed (%u : %s)", errno, strerror(errno));
        ok = false;
        break;
    case SOCKET_NONBLOCKING_OK: break;
    }
    // SIGPIPE per socket: every send passes MSG_NOSIGNAL.
    if (ok && !SocketBlockSigpipe()) {
        UDS_LOG("OpenSocket sigprocmask(SIG_BLOCK) failed (%u : %s)", errno, strerror(errno));
        ok = false;
    }
    if (!ok) {
        reason = SOCKET_SHUTDOWN_OPEN_FAILED;
        Shutdown();
    }
}

void UDSocket::Post(Event event)
{
    pending++;
    loop->PostExec(this, (void*)(intptr_t)event);
}

void UDSocket::Connect(const char* path, const char* serverName)
{
    UDS_LOG("Connect address:%s serverName:%s", Text(path), Text(serverName));
    if (state == SST_CLOSED && !shutdownRequested) OpenSocket();
    if (shutdownRequested) {
        if (!pending) {
            state = SST_SHUTDOWN_PENDING;
            Shutdown();
        }
        return;
    }
    if (state != SST_OPENED) ASSERT("UDSocket::Connect called, but socketState != SST_OPENED");
    if (!path || !*path) ASSERT("UDSocket::Connect called with empty address");
    size_t len = strlen(path);
    if (len > socketMaxPathLength) {
        UDS_LOG("Connect given address too long (length = %u, but max = %u)", (unsigned)len, socketMaxPathLength);
        reason = SOCKET_SHUTDOWN_INVALID_ADDRESS;
        Shutdown();
        return;
    }
    sockaddr_un sa;
    MakeAddress(path, &sa);
    if (connect(fd, (sockaddr*)&sa, sizeof(sa)) == 0 || errno == EINPROGRESS) {
        loop->FDRegister(fd, this, true);
        SocketActivity(false, false);
        state = SST_CONNECTING;
        return;
    }
    if (errno == ECONNREFUSED) {
        reason = SOCKET_SHUTDOWN_CONNECTION_REFUSED;
    }
    else {
        UDS_LOG("Connect connect() failed(%u : %s)", errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_CONNECT_FAILED;
    }
    Shutdown();
}

void UDSocket::Bind(const char* path, u16 port)
{
    UDS_LOG("Bind localAddr:%s localPort:%i", Text(path), port);
    if (state == SST_CLOSED && !shutdownRequested) OpenSocket();
    if (shutdownRequested) {
        if (!pending) {
            state = SST_SHUTDOWN_PENDING;
            Shutdown();
        }
        return;
    }
    if (state != SST_OPENED) ASSERT("UDSocket::Bind called but socketState != SST_OPENED");
    if (!path || !*path) ASSERT("UDSocket::Bind called with empty address");
    size_t len = strlen(path);
    if (len > socketMaxPathLength) {
        UDS_LOG("Bind given address too long (length = %u, but max = %u)", (unsigned)len, socketMaxPathLength);
        reason = SOCKET_SHUTDOWN_INVALID_ADDRESS;
        Shutdown();
        return;
    }
    // A socket file left by a crashed process is replaced; anything else at the path is kept.
    struct stat st;
    if (lstat(path, &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            UDS_LOG("Bind ERROR: %s exists and is not a socket", path);
            reason = SOCKET_SHUTDOWN_BIND_FAILED;
            Shutdown();
            return;
        }
        UDS_LOG("Bind WARNING: unix domain socket %s already exists", path);
        if (unlink(path) != 0) {
            UDS_LOG("Bind ERROR: unlink() failed (%u : %s)", errno, strerror(errno));
            reason = SOCKET_SHUTDOWN_BIND_FAILED;
            Shutdown();
            return;
        }
    }
    sockaddr_un sa;
    MakeAddress(path, &sa);
    if (bind(fd, (sockaddr*)&sa, sizeof(sa)) != 0) {
        UDS_LOG("Bind ERROR: bind() failed (%u : %s)", errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_BIND_FAILED;
        Shutdown();
        return;
    }
    // From here on the file is ours: the final close of a server socket removes it.
    server = true;
    if (chmod(path, socketFileMode) != 0) {
        InstanceLogPrintf(log, logFlag, "UDSocket(%08x, %08x)::Bind ERROR: chmod() failed(%u : %s)", SocketLogId(this),
                          SocketLogId(user), errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_BIND_FAILED;
        Shutdown();
        return;
    }
    state = SST_BINDING;
    Post(EVENT_BIND_RESULT);
}

void UDSocket::Listen()
{
    UDS_LOG("Listen");
    if (shutdownRequested) return;
    if (state != SST_BINDING && state != SST_BIND_DONE) ASSERT("UDSocket::Listen socketStatus need to be SST_BIND_DONE!");
    if (listen(fd, 128) != 0) {
        UDS_LOG("Listen ERROR: listen() failed (%u : %s)", errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_LISTEN_FAILED;
        Shutdown();
        return;
    }
    loop->FDRegister(fd, this, true);
    SocketActivity(false, false);
    state = SST_LISTENING;
}

bool UDSocket::PeerIsOwnUser(int connection)
{
    ucred cred;
    socklen_t len = sizeof(cred);
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        UDS_DEBUG("DoAccept ERROR: getsockopt(SO_PEERCRED) failed (%u : %s), connection refused", errno, strerror(errno));
        return false;
    }
    if (cred.uid == geteuid()) return true;
    UDS_DEBUG("DoAccept peer of user %u (pid %d) refused", (unsigned)cred.uid, (int)cred.pid);
    return false;
}

bool UDSocket::DoAccept()
{
    if (state != SST_LISTENING) return true;
    int nfd = accept(fd, nullptr, nullptr);
    int err = errno;
    SocketActivity(true, false);
    if (nfd < 0) {
        if (err == ECONNABORTED || err == EAGAIN || err == EWOULDBLOCK) return true;
        UDS_LOG("DoAccept ERROR: accept() failed (%u : %s)", err, strerror(err));
        reason = SOCKET_SHUTDOWN_ACCEPT_FAILED;
        return false;
    }
    if (!PeerIsOwnUser(nfd)) {
        close(nfd);
        Post(EVENT_ACCEPT);  // the next pending connection
        return true;
    }
    acceptedFd = nfd;
    state = SST_NEED_ACCEPT;
    UDS_LOG("SocketListenResult remoteAddr:%s remotePort:%i", "", 0);
    user->SocketListenResult(this, nullptr, 0);
    Post(EVENT_ACCEPT);
    return true;
}

void UDSocket::Accept(USocket* remoteUser)
{
    UDS_LOG("Accept remoteUser:%08x", SocketLogId(remoteUser));
    if (!server) ASSERT("UDSocket::Accept called, but socket is not initialized as server");
    if (state != SST_NEED_ACCEPT) ASSERT("UDSocket::Accept called, but socketStatus != SST_NEED_ACCEPT");
    state = SST_LISTENING;
    if (!remoteUser) {
        close(acceptedFd);
        acceptedFd = -1;
        return;
    }
    UDSocket* socket = provider->NewSocket(loop, remoteUser, log);
    socket->state = SST_CONNECTED;
    loop->FDUnblock(acceptedFd);
    loop->FDRegister(acceptedFd, socket, true);
    socket->SocketActivity(false, false);
    acceptedFd = -1;
    InstanceLogPrintf(log, logFlag, "UDSocket(%08x,%08x)::SocketAcceptComplete", SocketLogId(socket), SocketLogId(remoteUser));
    remoteUser->SocketAcceptComplete(socket);
}

void UDSocket::Shutdown()
{
    UDS_LOG("Shutdown");
    shutdownRequested = true;
    if (state != SST_CLOSED && !pending) Post(EVENT_SHUTDOWN);
}

void UDSocket::Send(const void* buf, size_t len)
{
    UDS_LOG("Send len:%i", (int)len);
    SocketHexDump(log, logFlag, buf, len);
    if (shutdownRequested || state == SST_CLOSED) return;
    if (server) ASSERT("UDSocket::Send called for socket that is initialized as server");
    if (state == SST_CONNECTING || !queue.Empty()) {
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
        InstanceLogPrintf(log, logFlag,
                          "**** UDSocket::Send(): Could not send all data (sended: %u, needed to send: %u, diff: %u) - going to cache data to send it later",
                          (unsigned)n, (unsigned)len, (unsigned)(len - (size_t)n));
        queue.Append((const byte*)buf + n, len - (size_t)n);
        Post(EVENT_WAIT_WRITABLE);
        return;
    }
    if (err == EAGAIN || err == EWOULDBLOCK) {
        InstanceLogPrintf(log, logFlag, "**** UDSocket::Send(): send() returned EAGAIN - going to cache data to send it later");
        queue.Append(buf, len);
        Post(EVENT_WAIT_WRITABLE);
        return;
    }
    reason = err == ECONNRESET ? SOCKET_SHUTDOWN_CLOSED_BY_PEER : SOCKET_SHUTDOWN_SOCKET_ERROR;
    UDS_LOG("Send ERROR: send() failed (%u : %s), fd = %u", err, strerror(err), fd);
    Shutdown();
}

bool UDSocket::SendQueuedData()
{
    while (!queue.Empty()) {
        size_t written, left;
        SocketSendQueue::Step step = queue.SendHead(fd, &written, &left);
        int err = errno;
        SocketActivity(false, true);
        if (step == SocketSendQueue::SEND_AGAIN) break;
        if (step == SocketSendQueue::SEND_FAILED) {
            reason = err == ECONNRESET ? SOCKET_SHUTDOWN_CLOSED_BY_PEER : SOCKET_SHUTDOWN_SOCKET_ERROR;
            UDS_LOG("SendQueuedData ERROR: send() failed (%u : %s)", err, strerror(err));
            return false;
        }
        if (step == SocketSendQueue::SENT_PART) break;
        UDS_LOG("SocketSendResult");
        user->SocketSendResult(this);
    }
    // A descriptor reported writable many times in a row loses its write interest until other
    // activity; the post counts as such, so queued data is never left waiting.
    if (!queue.Empty()) Post(EVENT_WAIT_WRITABLE);
    return true;
}

bool UDSocket::ReceiveData()
{
    ssize_t n = recvBuf ? recv(fd, recvBuf + recvd, recvLen - recvd, 0) : SocketPeek(fd);
    int err = errno;
    if (recvBuf) SocketActivity(true, false);
    if (n == 0) {
        reason = SOCKET_SHUTDOWN_CLOSED_BY_PEER;
        return false;
    }
    if (n < 0) {
        if (err == EAGAIN || err == EWOULDBLOCK) return true;
        UDS_LOG("ReceiveData ERROR: recv() failed (%u : %s)", err, strerror(err));
        reason = SOCKET_SHUTDOWN_SOCKET_ERROR;
        return false;
    }
    if (!recvBuf) return true;
    recvd += (size_t)n;
    if (recvd == recvLen || recvPartial) {
        byte* buf = recvBuf;
        size_t len = recvd;
        recvBuf = nullptr;
        UDS_LOG("SocketRecvResult len:%i", (int)len);
        SocketHexDump(log, logFlag, buf, len);
        user->SocketRecvResult(this, buf, len);
    }
    return true;
}

void UDSocket::Recv(void* buf, size_t len, bool partial)
{
    UDS_LOG("Recv len:%i recvPartial:%i", (int)len, partial);
    if (server) ASSERT("UDSocket::Recv called for socket that is initialized as server");
    if (recvBuf) ASSERT("ERROR: UDSocket::Recv called with an already set receive buffer");
    if (!buf) ASSERT("ERROR: UDSocket::Recv called with NULL pointer to buffer ");
    recvBuf = (byte*)buf;
    recvLen = len;
    recvd = 0;
    recvPartial = partial;
    if (shutdownRequested || state == SST_CLOSED) return;
    if (len == 0) {
        Post(EVENT_RECV_ZERO);
        return;
    }
    if (SocketPeek(fd) > 0) Post(EVENT_RECEIVE);
}

void UDSocket::SetUser(USocket* user, bool* accepted, char** address, char** serverName)
{
    this->user = user;
}

void UDSocket::IoContextNotify(bool readable, bool writable)
{
    int err = 0;
    socklen_t len = sizeof(err);
    if (error) {
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            UDS_DEBUG("IoContextNotify getsockopt() failed (%u : %s)", errno, strerror(errno));
        else
            UDS_DEBUG("IoContextNotify socket error (%u : %s)", err, strerror(err));
    }
    if (writable) {
        if (state == SST_CONNECTING) {
            if (!error && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
                UDS_LOG("IoContextNotify getsockopt() failed (%u : %s)", errno, strerror(errno));
                FinalClose();
                return;
            }
            if (err) {
                UDS_LOG("IoContextNotify socket connection failed (%u : %s)", err, strerror(err));
                reason = SOCKET_SHUTDOWN_CONNECT_FAILED;
                FinalClose();
                return;
            }
            state = SST_CONNECTED;
            UDS_LOG("SocketConnectComplete");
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
    if (!shutdownRequested && SocketPeek(fd) > 0) return;  // the user reads what is left first
    if (state == SST_CONNECTING) reason = SOCKET_SHUTDOWN_CONNECT_FAILED;  // the attempt ended in an error
    else if (error) reason = SOCKET_SHUTDOWN_SOCKET_ERROR;
    else if (reason == SOCKET_SHUTDOWN_NORMAL && !shutdownRequested) reason = SOCKET_SHUTDOWN_CLOSED_BY_PEER;  // hang-up
    FinalClose();
}

void UDSocket::IoExec(void* data)
{
    pending--;
    switch ((Event)(intptr_t)data) {
    case EVENT_SEND_RESULT:
        UDS_LOG("SocketSendResult");
        user->SocketSendResult(this);
        break;
    case EVENT_RECEIVE: ReceiveData(); break;  // a failure is closed by the readiness handling
    case EVENT_BIND_RESULT: {
        sockaddr_un sa;
        socklen_t len = sizeof(sa);
        memset(&sa, 0, sizeof(sa));
        getsockname(fd, (sockaddr*)&sa, &len);
        if (state == SST_BINDING) state = SST_BIND_DONE;
        UDS_LOG("SocketBindResult localAddr:%s localPort:%i", sa.sun_path, 0);
        user->SocketBindResult(this, sa.sun_path, 0);
        break;
    }
    case EVENT_ACCEPT: DoAccept(); break;
    case EVENT_RECV_ZERO: {
        byte* buf = recvBuf;
        recvBuf = nullptr;
        UDS_LOG("SocketRecvResult len:%i", 0);
        user->SocketRecvResult(this, buf, 0);
        break;
    }
    case EVENT_SHUTDOWN:
    case EVENT_WAIT_WRITABLE: break;
    }
    if ((shutdownRequested || state == SST_SHUTDOWN_PENDING) && !pending && state != SST_CLOSED &&
        (queue.Empty() || reason != SOCKET_SHUTDOWN_NORMAL))
        FinalClose();
}

void UDSocket::FinalClose()
{
    if (pending) {
        state = SST_SHUTDOWN_PENDING;
        return;
    }
    state = SST_CLOSED;
    if (server) {
        sockaddr_un sa;
        socklen_t len = sizeof(sa);
        memset(&sa, 0, sizeof(sa));
        getsockname(fd, (sockaddr*)&sa, &len);
        SocketCloseDescriptor(loop, this);
        if (sa.sun_path[0] && unlink(sa.sun_path) != 0)
            UDS_LOG("DoShutdown ERROR: unlink(\"%s\") failed %u : %s)", sa.sun_path, errno, strerror(errno));
    }
    else {
        SocketCloseDescriptor(loop, this);
    }
    if (acceptedFd >= 0) {
        close(acceptedFd);
        acceptedFd = -1;
    }
    if (recvBuf) {
        byte* buf = recvBuf;
        recvBuf = nullptr;
        UDS_LOG("SocketRecvCanceled");
        user->SocketRecvCanceled(this, buf);
    }
    server = false;
    shutdownRequested = false;
    shutdownReason r = reason;
    reason = SOCKET_SHUTDOWN_NORMAL;
    UDS_LOG("SocketShutdown reason:%i", r);
    user->SocketShutdown(this, r);
}
