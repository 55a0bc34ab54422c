#include "sdk/common/socket/stream_socket.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>

#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/socket_address.h"
#include "sdk/common/socket/socket_fd.h"
#include "sdk/common/socket/socket_options.h"

StreamSocket::StreamSocket(const StreamSocketKind& kind, IoMux* loop, USocket* user, IInstanceLog* log)
    : kind(kind), loop(loop), log(log), user(user), posts(loop, this, States()),
      state(socketStates, SocketState::Closed, States()), recvBuf(nullptr), recvLen(0), recvd(0), recvPartial(false),
      reason(SOCKET_SHUTDOWN_NORMAL), acceptedFd(-1), parked(false), acceptPause(loop, this),
      acceptFailing(false), spareFd(-1)
{
}

bool StreamSocket::Server() const
{
    return state.In(SocketState::Binding, SocketState::BindDone, SocketState::Listening, SocketState::NeedAccept);
}

void StreamSocket::RegisterDescriptor(int descriptor)
{
    loop->FDRegister(descriptor, this, true);
    loop->FDArm(this, false, false);
}

void StreamSocket::WantRead()
{
    loop->FDArm(this, true, false);
}

void StreamSocket::WantWrite()
{
    loop->FDArm(this, false, true);
}

void StreamSocket::WaitForBuffer()
{
    if (recvBuf || parked) return;
    loop->FDUnregister(this);
    parked = true;
}

void StreamSocket::Shutdown()
{
    Logger().Line(&kind.shutdown);
    if (state.Is(SocketState::Closed)) posts.Note();
    else posts.Request();
}

void StreamSocket::IoContextNotify(bool readable, bool writable)
{
    if (kind.notifyFlags) Logger().Op(kind.notifyFlags, error, hangup);
    int err = error ? SocketReportError(Logger(), fd, kind.conditionToDebug) : 0;
    socklen_t len = sizeof(err);
    if (writable) {
        if (state.Is(SocketState::Connecting)) {
            if (!error && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
                Logger().Op("IoContextNotify getsockopt() failed (%u : %s)", errno, strerror(errno));
                posts.Force();
                return;
            }
            if (err) {
                Logger().Op("IoContextNotify socket connection failed (%u : %s)", err, strerror(err));
                reason = SOCKET_SHUTDOWN_CONNECT_FAILED;
                posts.Force();
                return;
            }
            state.Move(SocketState::Connected);
            if (kind.ipAddresses) {
                char text[64] = "";
                u16 port = 0;
                SocketLocalAddressText(fd, text, sizeof(text), &port);
                Logger().Op("SocketConnectComplete localAddr:%s localPort:%i", text, port);
            }
            else {
                Logger().Op("SocketConnectComplete");
            }
            user->SocketConnectComplete(this);
        }
        if (!queue.Empty() && !SendQueuedData()) {
            posts.Force();
            return;
        }
        // A requested close waited for the queue.
        if (posts.CheckClose()) return;
    }
    if (readable && !(Server() ? DoAccept() : ReceiveData())) {
        posts.Force();
        return;
    }
    if (state.Is(SocketState::Closed) || (!error && !hangup)) return;
    ConditionSeen(err);
}

void StreamSocket::PostedCall(unsigned event)
{
    switch ((Event)event) {
    case EVENT_SEND_RESULT:
        Logger().Op("SocketSendResult");
        user->SocketSendResult(this);
        break;
    case EVENT_BIND_RESULT: {
        char text[128] = "";
        u16 port = 0;
        BoundAddress(text, sizeof(text), &port);
        if (state.Is(SocketState::Binding)) state.Move(SocketState::BindDone);
        Logger().Op("SocketBindResult localAddr:%s localPort:%i", text, port);
        user->SocketBindResult(this, text, port);
        break;
    }
    case EVENT_RECEIVE:
    case EVENT_ACCEPT:
        if (!(event == EVENT_RECEIVE ? ReceiveData() : DoAccept())) {
            if (kind.closeOnEventFailure) posts.Force();
            else WantRead();  // the readiness handling meets the condition again and closes
        }
        break;
    case EVENT_RECV_ZERO: {
        byte* buf = recvBuf;
        recvBuf = nullptr;
        Logger().Op("SocketRecvResult len:%i", 0);
        user->SocketRecvResult(this, buf, 0);
        break;
    }
    }
}

// A requested close waits until the queued data is written, unless a failure ended it.
bool StreamSocket::CloseReady()
{
    return queue.Empty() || reason != SOCKET_SHUTDOWN_NORMAL;
}

void StreamSocket::AnswerOperations()
{
    // Queued data that will not leave: its Send still has its one result.
    for (size_t n = queue.Clear(); n; n--) Post(EVENT_SEND_RESULT);
}

void StreamSocket::CloseDescriptor()
{
    SocketCloseDescriptor(loop, this);
}

void StreamSocket::FinalClose()
{
    CloseDescriptor();
    state.Move(SocketState::Closed);
    parked = false;
    if (acceptedFd >= 0) {
        close(acceptedFd);
        acceptedFd = -1;
    }
    if (spareFd >= 0) {
        close(spareFd);
        spareFd = -1;
    }
    SocketCancelRecv(Logger(), user, this, recvBuf);
    shutdownReason r = reason;
    reason = SOCKET_SHUTDOWN_NORMAL;
    Logger().Op("SocketShutdown reason:%i", r);
    user->SocketShutdown(this, r);
}
