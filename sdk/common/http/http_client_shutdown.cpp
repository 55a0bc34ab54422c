// The end of a connection: a failed connect tried elsewhere, reconnects, and the shutdown that
// returns the user's buffer before reporting.
#include <cstring>

#include "sdk/common/http/http_client_impl.h"
#include "sdk/common/socket/socket_fd.h"

void HTTPClient::SocketShutdown(ISocket*, shutdownReason socketReason)
{
    StopTimer();
    connected = false;
    if (reason == HTTP_SHUTDOWN_NORMAL) {
        switch (socketReason) {
        case SOCKET_SHUTDOWN_NORMAL:
        case SOCKET_SHUTDOWN_CLOSED_BY_PEER:
            // Closed before the request was answered, or while the body of a redirect or a
            // challenge was dropped: the request was not carried out.
            reason = Draining() || state.In(HTTPClientState::SendingBody, HTTPClientState::WaitingResponse,
                                            HTTPClientState::Ntlm)
                         ? HTTP_SOCKET_LOST
                         : HTTP_SHUTDOWN_NORMAL;
            break;
        case SOCKET_SHUTDOWN_SOCKET_ERROR: reason = HTTP_SOCKET_LOST; break;
        case SOCKET_SHUTDOWN_INVALID_ADDRESS: reason = HTTP_ADDRESS_INVALID; break;
        case SOCKET_SHUTDOWN_OPEN_FAILED:
        case SOCKET_SHUTDOWN_TLS_FAILED: reason = HTTP_SOCKET_ERROR; break;
        case SOCKET_SHUTDOWN_CONNECT_FAILED: reason = HTTP_CONNECT_FAILED; break;
        case SOCKET_SHUTDOWN_CONNECTION_REFUSED: reason = HTTP_CONNECTION_REFUSED; break;
        default:
            InstanceLogPrintf(log, HTTP_CLIENT_LOG_FLAG, "HTTPClient::SocketShutdown(): recevied unexpected shutdownReason %u",
                              (unsigned)socketReason);
            break;
        }
    }
    delete socket;
    socket = nullptr;
    socketRecvPending = false;
    // Body bytes the peer sent before its close still go to the user; the shutdown follows when
    // the client would read again.
    if (HoldsReceivedBody()) {
        state.Move(HTTPClientState::PeerClosed);
        return;
    }
    if (AddressInUse()[0] &&
        state.In(HTTPClientState::Connecting, HTTPClientState::ConnectingProxy, HTTPClientState::ConnectTimedOut) &&
        ConnectFailed())
        return;
    if (state.Is(HTTPClientState::Reconnecting)) {
        if (userBuf) {
            // The user may shut down (or reconnect) when it gets its buffer back: no connect then.
            callbackDepth++;
            ReturnUserBuffer();
            callbackDepth--;
            if (ShutDownInCallback(HTTPClientState::Reconnecting) || !state.Is(HTTPClientState::Reconnecting)) return;
        }
        ConnectSocket();
        return;
    }
    FinishAfterSocketClose();
}

// Whichever pass notices it, a close that cut the body short is a lost connection.
void HTTPClient::FinishAfterSocketClose()
{
    NoteBodyCutShort();
    FinishShutdown();
}

void HTTPClient::NoteBodyCutShort()
{
    // Only a body that runs until the close ends with it; any other is lost, not complete.
    if (!ReadingBody()) return;
    bool cut = false;
    switch (body.Get()) {
    case HTTPBodyState::ChunkData:
    case HTTPBodyState::ChunkSize:
    case HTTPBodyState::ChunkEnd: cut = true; break;
    case HTTPBodyState::Head:
    case HTTPBodyState::Body: cut = !readUntilClose && (chunkedTransfer || remainingToRecv > 0); break;
    default: break;
    }
    if (cut && reason == HTTP_SHUTDOWN_NORMAL) reason = HTTP_SOCKET_LOST;
}

bool HTTPClient::ConnectFailed()
{
    const char* name = HostInUse();
    char* addr = AddressInUse();
    if (!HTTPClientIsAddressText(name) && dns) {
        InstanceLogPrintf(log, HTTP_CLIENT_LOG_FLAG,
                          "HTTPClient::SocketShutdown(%08xm %08x): invalidating IP address %s (port %u) for host %s.",
                          SocketLogId(this), SocketLogId(user), addr, (unsigned)PortInUse(), name);
        dns->UnsuitableAddress(name, log, addr, PortInUse(), nullptr);
        if (!addressLiteralOrRetried) {
            addressLiteralOrRetried = true;
            ResolveHost();
            return true;
        }
    }
    if (proxy) {
        NextProxy();
        return true;
    }
    return false;
}

void HTTPClient::Shutdown()
{
    if (state.Is(HTTPClientState::ShuttingDown)) return;
    StopTimer();
    Log("Shutdown");
    if (socket) {
        state.Move(HTTPClientState::ShuttingDown);
        socket->Shutdown();
        return;
    }
    if (state.Is(HTTPClientState::Resolving) || callbackDepth) {
        // The resolver's answer, or the step that made the running callback, ends it.
        state.Move(HTTPClientState::ShuttingDown);
        return;
    }
    // Reported from a later pass: the caller may be the user, who may delete the client in the
    // report.
    state.Move(HTTPClientState::ShuttingDown);
    posts.Request();
}

void HTTPClient::FinalClose()
{
    if (state.Is(HTTPClientState::ShuttingDown) && !socket) FinishShutdown();
}

// After a user callback from which the client goes on: true when the user shut the client down
// inside it. Without a socket that shutdown was only noted and ends here, and the client may be
// gone on return.
bool HTTPClient::ShutDownInCallback(HTTPClientState before)
{
    if (!state.Is(HTTPClientState::ShuttingDown) || before == HTTPClientState::ShuttingDown) return false;
    if (!socket) FinishShutdown();
    return true;
}

bool HTTPClient::HoldsReceivedBody() const
{
    if (!pendingCount || reason != HTTP_SHUTDOWN_NORMAL) return false;
    return state.In(HTTPClientState::Receiving, HTTPClientState::PeerClosed) &&
           body.In(HTTPBodyState::Head, HTTPBodyState::Body, HTTPBodyState::ChunkSize, HTTPBodyState::ChunkData);
}

void HTTPClient::FinishShutdown()
{
    if (Draining()) EndDrain();
    // The close ends a body that runs until it.
    bool closeEndsBody = state.In(HTTPClientState::Receiving, HTTPClientState::PeerClosed) &&
                         body.In(HTTPBodyState::Head, HTTPBodyState::Body) && readUntilClose;
    state.Move(HTTPClientState::ShuttingDown);
    body.Move(HTTPBodyState::None);
    if (userBuf && closeEndsBody) {
        // The close ends the body: bytes read with the head or a previous buffer belong to it,
        // and the transfer completes as any other, owed send results first.
        size_t n = userSize - delivered < pendingCount ? userSize - delivered : pendingCount;
        if (n) memcpy(userBuf + delivered, pending, n);
        SetPending(nullptr, 0);
        byte* buf = userBuf;
        n += delivered;
        userBuf = nullptr;
        delivered = 0;
        LogReceived(buf, n, true);
        // Sends still in flight were never taken by the closed socket and are not reported.
        if (!sendsInFlight) DeliverOwedSendResults(sendResultsOwed);
        customFields.clear();
        user->HTTPClientRecvResult(this, buf, n, true);
    }
    ReturnUserBuffer();
    // Nothing of this connection is owed to the user any more.
    sendsInFlight = sendResultsOwed = 0;
    state.Move(HTTPClientState::Offline);
    Log("HTTPClientShutdown reason:%s", HTTPShutdownReasonName(reason));
    user->HTTPClientShutdown(this, reason);
}

void HTTPClient::ReturnUserBuffer()
{
    if (!userBuf) return;
    byte* buf = userBuf;
    userBuf = nullptr;
    delivered = 0;
    Log("UserHTTPClientRecvCanceled");
    user->HTTPClientRecvCanceled(this, buf);
}

void HTTPClient::Reconnect()
{
    if (socket) {
        state.Move(HTTPClientState::Reconnecting);
        socket->Shutdown();
        return;
    }
    if (AddressInUse()[0]) ConnectSocket();
    else StartConnect();
}
