// Sending through the queue and receiving into the lent buffer.
#include <cerrno>
#include <cstring>

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/socket/socket_fd.h"
#include "sdk/common/socket/stream_socket.h"

void StreamSocket::Send(const void* buf, size_t len)
{
    Logger().Op("Send len:%i", (int)len);
    SocketHexDump(log, kind.logFlag, buf, len);
    // A closing socket sends nothing more, but each Send has its result; a closed one is done.
    if (!posts.Open()) {
        Post(EVENT_SEND_RESULT);
        return;
    }
    if (state.Is(SocketState::Closed)) return;
    if (Server()) ASSERT(kind.sendServer);
    if ((kind.queueWhileConnecting && state.Is(SocketState::Connecting)) || !queue.Empty()) {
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
        Logger().Line(&kind.sendPartial, (unsigned)n, (unsigned)len, (unsigned)(len - (size_t)n));
        queue.Append((const byte*)buf + n, len - (size_t)n);
        WantWrite();
        return;
    }
    if (err == EAGAIN || err == EWOULDBLOCK) {
        Logger().Line(&kind.sendAgain);
        queue.Append(buf, len);
        WantWrite();
        return;
    }
    reason = err == ECONNRESET ? SOCKET_SHUTDOWN_CLOSED_BY_PEER : SOCKET_SHUTDOWN_SOCKET_ERROR;
    Logger().Op(kind.sendFailed, err, strerror(err), fd);
    Shutdown();
}

bool StreamSocket::SendQueuedData()
{
    while (!queue.Empty()) {
        size_t written, left;
        SocketSendQueue::Step step = queue.SendHead(fd, &written, &left);
        int err = errno;
        SocketActivity(false, true);
        if (step == SocketSendQueue::SEND_AGAIN) break;
        if (step == SocketSendQueue::SEND_FAILED) {
            reason = err == ECONNRESET ? SOCKET_SHUTDOWN_CLOSED_BY_PEER : SOCKET_SHUTDOWN_SOCKET_ERROR;
            Logger().Op(kind.queueFailed, err, strerror(err));
            return false;
        }
        if (kind.queueSent) Logger().Op(kind.queueSent, (int)written, (int)(written + left));
        if (step == SocketSendQueue::SENT_PART) break;
        Logger().Op("SocketSendResult");
        user->SocketSendResult(this);
    }
    if (!queue.Empty()) WantWrite();
    return true;
}

bool StreamSocket::ReceiveData()
{
    ssize_t n = recvBuf ? recv(fd, recvBuf + recvd, recvLen - recvd, 0) : SocketPeek(fd);
    int err = errno;
    if (recvBuf) SocketActivity(true, false);
    if (n == 0) {
        reason = SOCKET_SHUTDOWN_CLOSED_BY_PEER;
        return false;
    }
    if (n < 0) {
        if (err != EAGAIN && err != EWOULDBLOCK) {
            Logger().Op(kind.recvFailed, err, strerror(err));
            reason = SOCKET_SHUTDOWN_SOCKET_ERROR;
            return false;
        }
        WantRead();
        return true;
    }
    if (!recvBuf) return true;  // the data waits for Recv, without read interest
    WantRead();
    recvd += (size_t)n;
    if (recvd == recvLen || recvPartial) {
        byte* buf = recvBuf;
        size_t len = recvd;
        recvBuf = nullptr;
        Logger().Op("SocketRecvResult len:%i", (int)len);
        SocketHexDump(log, kind.logFlag, buf, len);
        user->SocketRecvResult(this, buf, len);
        return true;
    }
    if (kind.strictFlags && error) {
        reason = SOCKET_SHUTDOWN_SOCKET_ERROR;
        return false;
    }
    if (kind.strictFlags && hangup) {
        reason = SOCKET_SHUTDOWN_CLOSED_BY_PEER;
        return false;
    }
    return true;
}

void StreamSocket::Recv(void* buf, size_t len, bool partial)
{
    Logger().Op("Recv len:%i recvPartial:%i", (int)len, partial);
    if (Server()) ASSERT(kind.recvServer);
    if (recvBuf) ASSERT(kind.recvBusy);
    if (!buf) ASSERT(kind.recvNull);
    recvBuf = (byte*)buf;
    recvLen = len;
    recvd = 0;
    recvPartial = partial;
    if (!posts.Open() || state.Is(SocketState::Closed)) return;
    if (len == 0) {
        Post(EVENT_RECV_ZERO);
        return;
    }
    if (parked) {
        parked = false;
        RegisterDescriptor(fd);
    }
    if (SocketPeek(fd) > 0) {
        Post(EVENT_RECEIVE);
    }
    else if (kind.strictFlags && (hangup || error)) {
        posts.ForceLater();
        return;
    }
    // Also with data waiting: the next pass may read before the posted receive runs.
    WantRead();
}
