#include "remote_services/host/local_dll_connection.h"

#include "remote_services/frame/remote_frame.h"
#include "remote_services/host/remote_services.h"
#include "remote_services/messages/remote_log_mask.h"
#include "sdk/common/log/debug.h"

LocalDllConnection::LocalDllConnection(RemoteServices* owner, bool refused)
    : owner(owner), socket(nullptr),
      state(dllConnectionStates, DllConnectionState::Open, {"LocalDllConnection", this, owner, remoteServicesLogFlag}),
      refused(refused), posts(owner->Loop(), this, {"LocalDllConnection", this, owner, remoteServicesLogFlag})
{
    InstanceLogPrintf(owner, remoteServicesLogFlag, "LocalDllConnection(%p)::LocalDllConnection", (void*)this);
}

LocalDllConnection::~LocalDllConnection()
{
    InstanceLogPrintf(owner, remoteServicesLogFlag, "LocalDllConnection(%p)::~LocalDllConnection", (void*)this);
}

void LocalDllConnection::ArmReceive()
{
    socket->Recv(reader.Free(), reader.FreeSize(), true);
}

void LocalDllConnection::SocketAcceptComplete(ISocket* socket)
{
    InstanceLogPrintf(owner, remoteServicesLogFlag, "LocalDllConnection(%p)::SocketAcceptComplete socket=%p", (void*)this,
                      (void*)socket);
    this->socket = socket;
    if (!refused) ArmReceive();
    owner->LocalDllConnected(this);
}

void LocalDllConnection::SocketShutdown(ISocket* socket, shutdownReason reason)
{
    InstanceLogPrintf(owner, remoteServicesLogFlag, "LocalDllConnection(%p)::SocketShutdown socket=%p reason=%d",
                      (void*)this, (void*)socket, (int)reason);
    delete this->socket;
    this->socket = nullptr;
    state.Move(DllConnectionState::Closing);
    posts.Post(reportClosed);
}

void LocalDllConnection::SocketSendResult(ISocket* socket)
{
    owner->LocalSocketSendResult(socket);
}

void LocalDllConnection::SocketRecvResult(ISocket* socket, void* buf, size_t len)
{
    InstanceLogPrintf(owner, remoteServicesLogFlag, "LocalDllConnection(%p)::SocketRecvResult len=%u held=%u",
                      (void*)this, (unsigned)len, (unsigned)reader.Held());
    if (!reader.Received(len, owner)) {
        if (theDebug)
            theDebug->Printf("LocalDllConnection(%p)::SocketRecvResult frame length %u beyond %u, connection dropped",
                             (void*)this, reader.TooLong(), remoteFrameMaxBody);
        Close();
        return;
    }
    if (reader.Held())
        InstanceLogPrintf(owner, remoteServicesLogFlag,
                          "RemoteServices::SocketRecvResult uncompleted held=%u pLen=%ld capacity=%u",
                          (unsigned)reader.Held(), reader.PendingLength(), (unsigned)reader.Capacity());
    if (!Closing() && this->socket) ArmReceive();
}

void LocalDllConnection::Send(const void* frame, size_t len)
{
    InstanceLogPrintf(owner, remoteServicesLogFlag, "LocalDllConnection(%p)::Send len=%u closing=%d", (void*)this,
                      (unsigned)len, Closing());
    if (len > remoteFrameHeaderSize)
        RemoteLogMessage(owner, remoteServicesLogFlag, "LocalDllConnection::Send:", (const char*)frame + remoteFrameHeaderSize,
                         len - remoteFrameHeaderSize);
    // The header only: the body may hold passwords.
    if (theDebug && (owner->logFlags & remoteServicesLogFlag) && len >= remoteFrameHeaderSize)
        theDebug->InstanceHexDump(owner->GetAppName(), owner->GetAppDomain(), frame, remoteFrameHeaderSize);
    if (Closing()) return;
    if (socket) socket->Send(frame, len);
    else owner->SendDll(frame, len);
}

void LocalDllConnection::PostedCall(unsigned call)
{
    if (call == closeCall) Close();
    else owner->LocalDllDisconnected(this);  // deletes this connection
}

void LocalDllConnection::CloseLater()
{
    posts.Post(closeCall);
}

void LocalDllConnection::Close()
{
    InstanceLogPrintf(owner, remoteServicesLogFlag, "LocalDllConnection(%p)::Close closing=%d socket=%p", (void*)this,
                      Closing(), (void*)socket);
    if (Closing()) return;
    state.Move(DllConnectionState::Closing);
    if (socket) socket->Shutdown();
    else posts.Post(reportClosed);
}
