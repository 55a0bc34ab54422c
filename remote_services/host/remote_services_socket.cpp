// The main local socket of an instance: connect or bind, the bind retries, its events, and the
// pipe list that records the bound path.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "remote_services/frame/remote_frame.h"
#include "remote_services/host/local_dll_connection.h"
#include "remote_services/host/remote_services.h"
#include "remote_services/host/remote_services_service.h"
#include "sdk/common/base/settings.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/log/file_system.h"
#include "sdk/common/loop/iomux.h"

namespace {

// The bind interval doubles up to this.
constexpr unsigned maxBindInterval = 32000;

const char* PipeListKey(bool citrix)
{
    return citrix ? "hublioCitrixRemoteServicesLocals" : "hublioRemoteServicesLocals";
}

}  // namespace

void LocalHandlerSocket::SocketConnectComplete(ISocket* socket)
{
    owner->LocalSocketConnectComplete(socket);
}

void LocalHandlerSocket::SocketBindResult(ISocket* socket, const char* localAddr, u16 localPort)
{
    owner->LocalSocketBindResult(socket, localAddr, localPort);
}

void LocalHandlerSocket::SocketListenResult(ISocket* socket, const char* remoteAddr, u16 remotePort)
{
    owner->LocalSocketListenResult(socket, remoteAddr, remotePort);
}

void LocalHandlerSocket::SocketShutdown(ISocket* socket, shutdownReason reason)
{
    owner->LocalSocketShutdown(socket, reason);
}

void LocalHandlerSocket::SocketSendResult(ISocket* socket)
{
    owner->LocalSocketSendResult(socket);
}

void LocalHandlerSocket::SocketRecvResult(ISocket* socket, void* buf, size_t len)
{
    owner->LocalSocketRecvResult(socket, buf, len);
}

void RemoteServices::CreateMainSocket()
{
    // The sockets get no log of their own: the socket layer dumps what is sent, and frames carry
    // passwords.
    localSocket = remoteService->localProvider->CreateSocket(remoteService->iomux, &localHandler, nullptr, false, nullptr);
}

void RemoteServices::StartService()
{
    InstanceLogPrintf(this, remoteServicesLogFlag,
                      "RemoteServices(%p)::StartService remoteServerConnected=%d localDllConn=%p citrix=%d", (void*)this,
                      remoteServerConnected, (void*)localDllConn, citrix);
    if (!citrix || localSocket || closing()) return;
    if (FileSystem::FileExists(path, this)) {
        CreateMainSocket();
        mainState.Move(MainSocketState::Connecting);
        localSocket->Connect(path, nullptr);
        return;
    }
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::StartService url=(%s)", (void*)this, path);
    BindMainSocket();
}

void RemoteServices::BindMainSocket()
{
    if (!localSocket) CreateMainSocket();
    mainState.Move(MainSocketState::Binding);
    localSocket->Bind(path, 0);
    UpdatePipeList();
}

void RemoteServices::TimerOnTimeout(ITimer* timer)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::TimerOnTimeout Bind to Pipe closing=%d socket=%p",
                      (void*)this, closing(), (void*)localSocket);
    if (closing() || localSocket) return;
    BindMainSocket();
    if (bindInterval < maxBindInterval) bindInterval *= 2;
}

void RemoteServices::UpdatePipeList()
{
    ReadRemoteServers();
    for (RemoteServiceDll* d = PipeList()->first; d; d = d->next)
        if (d->pipe && !strcmp(d->pipe, path)) return;
    PipeList()->push_back(new RemoteServiceDll(nullptr, path));
    WriteRemoteServers();
}

void RemoteServices::ReadRemoteServers()
{
    while (PipeList()->first) delete PipeList()->first;
    char* text = SettingsRead(PipeListKey(citrix));
    if (!text) return;
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::ReadRemoteServers citrix=%d (%s)", (void*)this,
                      citrix, text);
    std::unique_ptr<json_io> json(new json_io(text));
    if (json->decode()) {
        u16 locals = json->get_array(0, "locals");
        u16 cursor = 0;
        for (u16 o = locals; locals != json_io::NONE && (o = json->next_object(locals, &cursor)) != json_io::NONE;) {
            const char* pipe = json->get_string(o, "pipe");
            if (pipe) PipeList()->push_back(new RemoteServiceDll(nullptr, pipe));
        }
    }
    else {
        InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::ReadRemoteServers failed to decode json",
                          (void*)this);
    }
    free(text);
}

void RemoteServices::WriteRemoteServers()
{
    size_t size = 128;
    for (RemoteServiceDll* d = PipeList()->first; d; d = d->next) {
        // Escaping may make each character up to six.
        size += 6 * strlen(d->pipe) + 40;
        InstanceLogPrintf(this, remoteServicesLogFlag, "WriteRemoteServers %s", d->pipe);
    }
    std::vector<char> out(size);
    std::unique_ptr<json_io> json(new json_io(out.data()));
    u16 root = json->add_object(json_io::NONE, nullptr);
    u16 locals = json->add_array(root, "locals");
    for (RemoteServiceDll* d = PipeList()->first; d; d = d->next) json->add_string(json->add_object(locals, nullptr), "pipe", d->pipe);
    int len = json->encode((unsigned)size);
    if (len < 0) return;
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::WriteRemoteServers Dlls json sizes=%d,%u (%s) citrix=%d",
                      (void*)this, len, (unsigned)size, out.data(), citrix);
    SettingsWrite(PipeListKey(citrix), out.data());
}

void RemoteServices::ShutdownMainSocket()
{
    if (!localSocket || mainState.Is(MainSocketState::ShuttingDown)) return;
    mainState.Move(MainSocketState::ShuttingDown);
    localSocket->Shutdown();
}

void RemoteServices::ArmMainReceive()
{
    localSocket->Recv(reader.Free(), reader.FreeSize(), true);
}

void RemoteServices::LocalSocketConnectComplete(ISocket* socket)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::LocalSocketConnectComplete citrix=%d", (void*)this,
                      citrix);
    mainState.Move(MainSocketState::Connected);
    ArmMainReceive();
    localDllConn = new LocalDllConnection(this, false);
    LocalDllConnected(localDllConn);
}

void RemoteServices::LocalSocketBindResult(ISocket* socket, const char* localAddr, u16 localPort)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::LocalSocketBindResult (%s:%d)", (void*)this,
                      localAddr, (int)localPort);
    bindTimer.Cancel();
    if (closing()) {
        ShutdownMainSocket();
        return;
    }
    mainState.Move(MainSocketState::Listening);
    socket->Listen();
}

void RemoteServices::LocalSocketListenResult(ISocket* socket, const char* remoteAddr, u16 remotePort)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::LocalSocketListenResult (%s:%d) localDllConn=%p",
                      (void*)this, remoteAddr, (int)remotePort, (void*)localDllConn);
    LocalDllConnection* connection;
    if (localDllConn) {
        connection = new LocalDllConnection(this, true);
        refused.push_back(connection);
    }
    else {
        connection = localDllConn = new LocalDllConnection(this, false);
    }
    socket->Accept(connection);
}

void RemoteServices::LocalSocketSendResult(ISocket* socket)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::LocalSocketSendResult closing=%d", (void*)this,
                      closing());
    if (closing()) ShutdownMainSocket();
}

void RemoteServices::LocalSocketShutdown(ISocket* socket, shutdownReason reason)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::LocalSocketShutdown reason=%d closing=%d citrix=%d",
                      (void*)this, (int)reason, closing(), citrix);
    // The socket is done: nothing may shut it down again meanwhile.
    if (!mainState.Is(MainSocketState::ShuttingDown)) mainState.Move(MainSocketState::ShuttingDown);
    if (localDllConn) localDllConn->Close();
    else LocalDllDisconnected(nullptr);
    delete localSocket;
    localSocket = nullptr;
    mainState.Move(MainSocketState::None);
    if (closing()) {
        TryStop();
        return;
    }
    bindTimer.Start(bindInterval);
}

void RemoteServices::LocalSocketRecvResult(ISocket* socket, void* buf, size_t len)
{
    if (!reader.Received(len, this)) {
        if (theDebug)
            theDebug->Printf("RemoteServices(%p)::LocalSocketRecvResult frame length %u beyond %u, link dropped",
                             (void*)this, reader.TooLong(), remoteFrameMaxBody);
        ShutdownMainSocket();
        return;
    }
    if (reader.Held())
        InstanceLogPrintf(this, remoteServicesLogFlag,
                          "RemoteServices::LocalSocketRecvResult uncompleted held=%u pLen=%ld capacity=%u",
                          (unsigned)reader.Held(), reader.PendingLength(), (unsigned)reader.Capacity());
    if (localSocket && !mainState.Is(MainSocketState::ShuttingDown)) ArmMainReceive();
}

void RemoteServices::SendDll(const void* frame, size_t len)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::SendDll len=%u", (void*)this, (unsigned)len);
    if (localSocket && mainState.Is(MainSocketState::Connected)) localSocket->Send(frame, len);
}
