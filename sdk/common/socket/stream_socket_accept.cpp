// The server side: listen, announce each connection, hand it to a new socket.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/socket_address.h"
#include "sdk/common/socket/socket_fd.h"
#include "sdk/common/socket/stream_socket.h"

namespace {

// Long enough for a busy process to give descriptors back, short enough to go unnoticed.
constexpr unsigned acceptPauseMs = 100;

// Errors that say the listening descriptor itself is unusable; every other failure concerns one
// connection or a resource that comes back.
bool ListenerBroken(int err)
{
    return err == EBADF || err == EINVAL || err == ENOTSOCK || err == EFAULT;
}

}  // namespace

void StreamSocket::Listen()
{
    Logger().Op("Listen");
    if (!posts.Open()) return;
    if (!state.In(SocketState::Binding, SocketState::BindDone)) ASSERT(kind.listenState);
    if (listen(fd, 128) != 0) {
        Logger().Op(kind.listenFailed, errno, strerror(errno));
        reason = SOCKET_SHUTDOWN_LISTEN_FAILED;
        Shutdown();
        return;
    }
    RegisterDescriptor(fd);
    SocketActivity(false, false);
    state.Move(SocketState::Listening);
    acceptFailing = false;
    OpenSpare();
}

void StreamSocket::OpenSpare()
{
    if (spareFd < 0) spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

bool StreamSocket::RefuseForWantOfDescriptors(int err)
{
    if (spareFd < 0) return false;
    close(spareFd);
    spareFd = -1;
    int connection = accept(fd, nullptr, nullptr);
    int acceptErr = errno;
    if (connection >= 0) close(connection);
    OpenSpare();
    if (connection < 0) {
        // accept() wants a free descriptor before it looks for a connection: none waits now.
        if (acceptErr != EAGAIN && acceptErr != EWOULDBLOCK) return false;
        WantRead();
        return true;
    }
    Logger().DebugOp("DoAccept ERROR: accept() failed (%u : %s), connection closed", err, strerror(err));
    Post(EVENT_ACCEPT);  // the next pending connection
    return true;
}

void StreamSocket::PauseAccepting(int err)
{
    if (!acceptFailing)
        Logger().DebugOp("DoAccept ERROR: accept() failed (%u : %s), pausing for %u ms", err, strerror(err),
                         acceptPauseMs);
    acceptFailing = true;
    // The pending connection keeps the descriptor readable: asking now would spin.
    loop->FDArm(this, false, false);
    acceptPause.Start(acceptPauseMs);
}

void StreamSocket::TimerOnTimeout(ITimer* timer)
{
    if (!state.Is(SocketState::Listening) || fd < 0) return;
    OpenSpare();
    WantRead();
}

bool StreamSocket::DoAccept()
{
    // No descriptor: a network change took it and a rebind brings a new one.
    if (!state.Is(SocketState::Listening) || fd < 0) return true;
    sockaddr_storage peer;
    socklen_t len = sizeof(peer);
    memset(&peer, 0, sizeof(peer));
    int connection = accept(fd, (sockaddr*)&peer, &len);
    int err = errno;
    SocketActivity(true, false);
    if (connection < 0) {
        if (err == ECONNABORTED || err == EAGAIN || err == EWOULDBLOCK) {
            WantRead();
            return true;
        }
        if ((err == EMFILE || err == ENFILE) && RefuseForWantOfDescriptors(err)) return true;
        if (!ListenerBroken(err)) {
            PauseAccepting(err);
            return true;
        }
        Logger().Op(kind.acceptFailed, err, strerror(err));
        reason = SOCKET_SHUTDOWN_ACCEPT_FAILED;
        return false;
    }
    if (acceptFailing) Logger().DebugOp("DoAccept accepting again");
    acceptFailing = false;
    char text[64] = "";
    u16 port = 0;
    if (!TakeConnection(connection, &peer, text, sizeof(text), &port)) {
        close(connection);
        Post(EVENT_ACCEPT);  // the next pending connection
        return true;
    }
    acceptedFd = connection;
    state.Move(SocketState::NeedAccept);
    Logger().Op("SocketListenResult remoteAddr:%s remotePort:%i", text, port);
    user->SocketListenResult(this, kind.ipAddresses ? text : nullptr, port);
    Post(EVENT_ACCEPT);
    return true;
}

void StreamSocket::Accept(USocket* remoteUser)
{
    Logger().Op("Accept remoteUser:%08x", SocketLogId(remoteUser));
    if (!Server()) ASSERT(kind.acceptServer);
    if (!state.Is(SocketState::NeedAccept)) ASSERT(kind.acceptState);
    state.Move(SocketState::Listening);
    // The next connection, should the posted accept have run while this one waited.
    WantRead();
    if (!remoteUser) {
        close(acceptedFd);
        acceptedFd = -1;
        return;
    }
    char text[64] = "";
    u16 port = 0;
    if (kind.ipAddresses) SocketLocalAddressText(acceptedFd, text, sizeof(text), &port);
    StreamSocket* socket = NewAcceptedSocket(remoteUser);
    socket->state.Move(SocketState::Connected);
    loop->FDUnblock(acceptedFd);
    socket->RegisterDescriptor(acceptedFd);
    socket->SocketActivity(false, false);
    acceptedFd = -1;
    SocketLogger accepted{log, kind.logFlag, kind.name, socket, remoteUser};
    if (kind.ipAddresses) accepted.Op("SocketAcceptComplete localAddr:%s localPort:%i", text, port);
    else accepted.Op("SocketAcceptComplete");
    remoteUser->SocketAcceptComplete(socket);
}
