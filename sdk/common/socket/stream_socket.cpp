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
    : kind(kind), loop(loop), log(log), user(user), state(SST_CLOSED), recvBuf(nullptr), recvLen(0), recvd(0),
      recvPartial(false), pending(0), shutdownRequested(false), reason(SOCKET_SHUTDOWN_NORMAL), server(false),
      acceptedFd(-1), parked(false)
{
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

void StreamSocket::Post(Event event)
{
    pending++;
    loop->PostExec(this, (void*)(intptr_t)event);
}

bool StreamSocket::ShutdownInsteadOfStart()
{
    if (!shutdownRequested) return false;
    if (!pending) {
        state = SST_SHUTDOWN_PENDING;
        Shutdown();
    }
    return true;
}

void StreamSocket::Shutdown()
{
    Logger().Line(&kind.shutdown);
    shutdownRequested = true;
    if (state != SST_CLOSED && !pending) Post(EVENT_SHUTDOWN);
}

void StreamSocket::IoContextNotify(bool readable, bool writable)
{
    if (kind.notifyFlags) Logger().Op(kind.notifyFlags, error, hangup);
    int err = error ? SocketReportError(Logger(), fd, kind.conditionToDebug) : 0;
    socklen_t len = sizeof(err);
    if (writable) {
        if (state == SST_CONNECTING) {
            if (!error && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
                Logger().Op("IoContextNotify getsockopt() failed (%u : %s)", errno, strerror(errno));
                FinalClose();
                return;
            }
            if (err) {
                Logger().Op("IoContextNotify socket connection failed (%u : %s)", err, strerror(err));
                reason = SOCKET_SHUTDOWN_CONNECT_FAILED;
                FinalClose();
                return;
            }
            state = SST_CONNECTED;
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
    ConditionSeen(err);
}

void StreamSocket::IoExec(void* data)
{
    pending--;
    Event event = (Event)(intptr_t)data;
    switch (event) {
    case EVENT_SEND_RESULT:
        Logger().Op("SocketSendResult");
        user->SocketSendResult(this);
        break;
    case EVENT_BIND_RESULT: {
        char text[128] = "";
        u16 port = 0;
        BoundAddress(text, sizeof(text), &port);
        if (state == SST_BINDING) state = SST_BIND_DONE;
        Logger().Op("SocketBindResult localAddr:%s localPort:%i", text, port);
        user->SocketBindResult(this, text, port);
        break;
    }
    case EVENT_RECEIVE:
    case EVENT_ACCEPT:
        if (!(event == EVENT_RECEIVE ? ReceiveData() : DoAccept())) {
            if (kind.closeOnEventFailure) {
                FinalClose();
                return;
            }
            WantRead();  // the readiness handling meets the condition again and closes
        }
        break;
    case EVENT_RECV_ZERO: {
        byte* buf = recvBuf;
        recvBuf = nullptr;
        Logger().Op("SocketRecvResult len:%i", 0);
        user->SocketRecvResult(this, buf, 0);
        break;
    }
    case EVENT_SHUTDOWN: break;
    }
    // A requested shutdown waits until the queued data is written, unless a failure ended it.
    bool queueDone = queue.Empty() || reason != SOCKET_SHUTDOWN_NORMAL ||
                     (kind.pendingCloseDropsQueue && state == SST_SHUTDOWN_PENDING);
    if ((shutdownRequested || state == SST_SHUTDOWN_PENDING) && !pending && state != SST_CLOSED && queueDone)
        FinalClose();
}

void StreamSocket::CloseDescriptor()
{
    SocketCloseDescriptor(loop, this);
}

void StreamSocket::FinalClose()
{
    if (pending) {
        state = SST_SHUTDOWN_PENDING;
        return;
    }
    state = SST_CLOSED;
    CloseDescriptor();
    parked = false;
    if (acceptedFd >= 0) {
        close(acceptedFd);
        acceptedFd = -1;
    }
    if (recvBuf) {
        byte* buf = recvBuf;
        recvBuf = nullptr;
        Logger().Op("SocketRecvCanceled");
        user->SocketRecvCanceled(this, buf);
    }
    server = false;
    shutdownRequested = false;
    shutdownReason r = reason;
    reason = SOCKET_SHUTDOWN_NORMAL;
    Logger().Op("SocketShutdown reason:%i", r);
    user->SocketShutdown(this, r);
}
