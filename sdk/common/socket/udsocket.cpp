#include "sdk/common/socket/udsocket.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/socket_fd.h"
#include "sdk/common/socket/socket_file.h"
#include "sdk/common/socket/socket_options.h"
#include "sdk/common/socket/udsocket_provider.h"
#include "sdk/common/text/str_null.h"

namespace {

constexpr u64 logFlag = LOG_FLAG_UNIX_SOCKET;

const StreamSocketKind udKind = {
    "UDSocket",
    logFlag,
    "UDSocket::Listen socketStatus need to be SST_BIND_DONE!",
    "UDSocket::Accept called, but socket is not initialized as server",
    "UDSocket::Accept called, but socketStatus != SST_NEED_ACCEPT",
    "UDSocket::Send called for socket that is initialized as server",
    "UDSocket::Recv called for socket that is initialized as server",
    "ERROR: UDSocket::Recv called with an already set receive buffer",
    "ERROR: UDSocket::Recv called with NULL pointer to buffer ",
    {"UDSocket", "::Shutdown"},
    {"**** UDSocket::Send(): Could not send all data (sended: %u, needed to send: %u, diff: %u) - going to cache data to send it later",
     nullptr},
    {"**** UDSocket::Send(): send() returned EAGAIN - going to cache data to send it later", nullptr},
    "Send ERROR: send() failed (%u : %s), fd = %u",
    "SendQueuedData ERROR: send() failed (%u : %s)",
    nullptr,
    "ReceiveData ERROR: recv() failed (%u : %s)",
    "Listen ERROR: listen() failed (%u : %s)",
    "DoAccept ERROR: accept() failed (%u : %s)",
    nullptr,
    false,  // ipAddresses
    true,   // conditionToDebug
    true,   // queueWhileConnecting
    false,  // strictFlags
    false,  // closeOnEventFailure
};

// The socket file is for the owner only.
constexpr mode_t socketFileMode = 0600;

void MakeAddress(const char* path, sockaddr_un* sa)
{
    memset(sa, 0, sizeof(*sa));
    sa->sun_family = AF_UNIX;
    memcpy(sa->sun_path, path, strlen(path) + 1);
}

// The path the descriptor is bound to ("" when none).
void BoundPath(int fd, char* path, size_t size)
{
    sockaddr_un sa;
    socklen_t len = sizeof(sa);
    memset(&sa, 0, sizeof(sa));
    getsockname(fd, (sockaddr*)&sa, &len);
    snprintf(path, size, "%.*s", (int)sizeof(sa.sun_path), sa.sun_path);
}

}  // namespace

UDSocket::UDSocket(IoMux* loop, USocket* user, IInstanceLog* log, UDSocketProvider* provider)
    : StreamSocket(udKind, loop, user, log), provider(provider)
{
}

UDSocket::~UDSocket()
{
    if (!state.Is(SocketState::Closed)) ASSERT("UDSocket::~UDSocket deleted without waiting for SocketShutdown");
}

void UDSocket::OpenSocket()
{
    if (!state.Is(SocketState::Closed)) ASSERT("UDSocket::OpenSocket Socket already opened");
    SocketLogger l = Logger();
    l.Op("OpenSocket");
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        l.Op("OpenSocket socket() failed (%u : %s)", errno, strerror(errno));
        fd = -1;
        reason = SOCKET_SHUTDOWN_OPEN_FAILED;
        Shutdown();
        return;
    }
    state.Move(SocketState::Opened);
    if (!SocketOpenNonBlocking(l, fd) || !SocketOpenBlockSigpipe(l)) {
        reason = SOCKET_SHUTDOWN_OPEN_FAILED;
        Shutdown();
    }
}

bool UDSocket::PathFits(const char* op, const char* path)
{
    size_t len = strlen(path);
    if (len <= socketMaxPathLength) return true;
    Logger().Op("%s given address too long (length = %u, but max = %u)", op, (unsigned)len, socketMaxPathLength);
    reason = SOCKET_SHUTDOWN_INVALID_ADDRESS;
    Shutdown();
    return false;
}

void UDSocket::Connect(const char* path, const char* serverName)
{
    Logger().Op("Connect address:%s serverName:%s", str_or_empty(path), str_or_empty(serverName));
    if (state.Is(SocketState::Closed) && posts.Open()) OpenSocket();
    if (posts.CloseInsteadOfStart()) return;
    if (!state.Is(SocketState::Opened)) ASSERT("UDSocket::Connect called, but socketState != SST_OPENED");
    if (!path || !*path) ASSERT("UDSocket::Connect called with empty address");
    if (!PathFits("Connect", path)) return;
    sockaddr_un sa;
    MakeAddress(path, &sa);
    if (connect(fd, (sockaddr*)&sa, sizeof(sa)) == 0 || errno == EINPROGRESS) {
        RegisterDescriptor(fd);
        SocketActivity(false, false);
        state.Move(SocketState::Connecting);
        return;
    }
    if (errno == ECONNREFUSED) {
        reason = SOCKET_SHUTDOWN_CONNECTION_REFUSED;
    }
    else {
        Logger().Op("Connect connect() failed(%u : %s)", errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_CONNECT_FAILED;
    }
    Shutdown();
}

void UDSocket::Bind(const char* path, u16 port)
{
    SocketLogger l = Logger();
    l.Op("Bind localAddr:%s localPort:%i", str_or_empty(path), port);
    if (state.Is(SocketState::Closed) && posts.Open()) OpenSocket();
    if (posts.CloseInsteadOfStart()) return;
    if (!state.Is(SocketState::Opened)) ASSERT("UDSocket::Bind called but socketState != SST_OPENED");
    if (!path || !*path) ASSERT("UDSocket::Bind called with empty address");
    if (!PathFits("Bind", path)) return;
    sockaddr_un sa;
    MakeAddress(path, &sa);
    // Only a socket file left by a process that ended is replaced; a running listener keeps its
    // path and anything else at the path is kept too.
    int err = 0;
    switch (SocketFileProbe(path, &err)) {
    case SocketFileState::Absent:
        break;
    case SocketFileState::Other:
        l.Op("Bind ERROR: %s exists and is not a socket", path);
        reason = SOCKET_SHUTDOWN_BIND_FAILED;
        Shutdown();
        return;
    case SocketFileState::Live:
        l.Op("Bind ERROR: unix domain socket %s is in use (%u : %s)", path, err, strerror(err));
        reason = SOCKET_SHUTDOWN_ADDRESS_IN_USE;
        Shutdown();
        return;
    case SocketFileState::Stale:
        l.Op("Bind WARNING: unix domain socket %s already exists", path);
        if (unlink(path) != 0 && errno != ENOENT) {
            l.Op("Bind ERROR: unlink() failed (%u : %s)", errno, strerror(errno));
            reason = SOCKET_SHUTDOWN_BIND_FAILED;
            Shutdown();
            return;
        }
        break;
    }
    if (bind(fd, (sockaddr*)&sa, sizeof(sa)) != 0) {
        l.Op("Bind ERROR: bind() failed (%u : %s)", errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_BIND_FAILED;
        Shutdown();
        return;
    }
    // The file this socket made: closing removes the path only while it still is this file.
    struct stat st;
    if (lstat(path, &st) == 0) {
        fileDevice = st.st_dev;
        fileInode = st.st_ino;
    }
    // From here on the file is ours: the final close of a bound socket removes it.
    state.Move(SocketState::Binding);
    if (chmod(path, socketFileMode) != 0) {
        InstanceLogPrintf(log, logFlag, "UDSocket(%08x, %08x)::Bind ERROR: chmod() failed(%u : %s)", SocketLogId(this),
                          SocketLogId(user), errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_BIND_FAILED;
        Shutdown();
        return;
    }
    Post(EVENT_BIND_RESULT);
}

bool UDSocket::PeerIsOwnUser(int connection)
{
    ucred cred;
    socklen_t len = sizeof(cred);
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        Logger().DebugOp("DoAccept ERROR: getsockopt(SO_PEERCRED) failed (%u : %s), connection refused", errno,
                         strerror(errno));
        return false;
    }
    if (cred.uid == geteuid()) return true;
    Logger().DebugOp("DoAccept peer of user %u (pid %d) refused", (unsigned)cred.uid, (int)cred.pid);
    return false;
}

bool UDSocket::TakeConnection(int connection, const sockaddr_storage* peer, char* text, unsigned size, u16* port)
{
    return PeerIsOwnUser(connection);
}

StreamSocket* UDSocket::NewAcceptedSocket(USocket* remoteUser)
{
    return provider->NewSocket(loop, remoteUser, log);
}

void UDSocket::BoundAddress(char* text, unsigned size, u16* port)
{
    BoundPath(fd, text, size);
    *port = 0;
}

void UDSocket::SetUser(USocket* user, bool* accepted, char** address, char** serverName)
{
    this->user = user;
}

void UDSocket::ConditionSeen(int err)
{
    if (!posts.Requested() && SocketPeek(fd) > 0) {
        WaitForBuffer();  // the user reads what is left first
        return;
    }
    if (state.Is(SocketState::Connecting)) reason = SOCKET_SHUTDOWN_CONNECT_FAILED;  // the attempt ended in an error
    else if (error) reason = SOCKET_SHUTDOWN_SOCKET_ERROR;
    else if (reason == SOCKET_SHUTDOWN_NORMAL && !posts.Requested()) reason = SOCKET_SHUTDOWN_CLOSED_BY_PEER;  // hang-up
    posts.Force();
}

void UDSocket::CloseDescriptor()
{
    if (!Server()) {
        StreamSocket::CloseDescriptor();
        return;
    }
    char path[sizeof(sockaddr_un::sun_path) + 1];
    BoundPath(fd, path, sizeof(path));
    StreamSocket::CloseDescriptor();
    if (!path[0]) return;
    // Another listener may have taken the path over meanwhile: its file stays.
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_dev != fileDevice || st.st_ino != fileInode) {
        Logger().Op("DoShutdown: %s is no longer this socket's file, left in place", path);
        return;
    }
    if (unlink(path) != 0)
        Logger().Op("DoShutdown ERROR: unlink(\"%s\") failed %u : %s)", path, errno, strerror(errno));
}
