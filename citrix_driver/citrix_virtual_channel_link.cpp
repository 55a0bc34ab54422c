// The link to hublioPlugin: connecting or listening, announcing each side to the other, retries.
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "citrix_driver/citrix_virtual_channel.h"
#include "citrix_driver/citrix_virtual_channel_helper.h"
#include "citrix_driver/driver_trace.h"
#include "citrix_driver/hublio_plugin_app.h"
#include "remote_services/frame/control_messages.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/socket_file.h"

namespace {

bool PathExists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

}  // namespace

ISocket* CitrixVirtualChannel::MainSocket()
{
    if (!mainSocket) {
        mainSocket = provider->CreateSocket(iomux, this, this, false, nullptr);
        mainStarted = false;
    }
    return mainSocket;
}

// A socket starts once: a second announcement of the session while the first connect or bind is
// still under way finds it started and leaves it to that one.
void CitrixVirtualChannel::MainConnect(const char* path)
{
    if (mainSocket && mainStarted) return;
    MainSocket()->Connect(path, nullptr);
    mainStarted = true;
}

void CitrixVirtualChannel::MainBind(const char* path)
{
    if (mainSocket && mainStarted) return;
    MainSocket()->Bind(path, 0);
    mainStarted = true;
}

void CitrixVirtualChannel::PostServerMessage(const char* mt)
{
    PostFromLoop(DriverMessage(mt));
}

void CitrixVirtualChannel::ConnectToHublioServer()
{
    QueueDriverMessage(remote_mt::hublioDllConnected);
}

void CitrixVirtualChannel::DisconnectToHublioServer()
{
    QueueDriverMessage(remote_mt::hublioDllDisconnected);
}

void CitrixVirtualChannel::AnnounceServer(ISocket* socket)
{
    RemoteServicesMessage* m = DriverMessage(remote_mt::hublioServerConnected);
    socket->Send(m->buffer, m->length);
    delete m;
    serverAnnounced = true;
}

void CitrixVirtualChannel::ConnectToHublioPlugin()
{
    DriverTrace("CitrixVirtualChannel(%p)::ConnectToHublioPlugin socketConnected=%d socketBound=%d server=%s\n",
                (void*)this, connected ? 1 : 0, bound ? 1 : 0, socketPath.c_str());
    serverPath = socketPath;
    if (!IsHublioPluginRunning()) {
        if (!bound) {
            DriverTrace("CitrixVirtualChannel(%p)::ConnectToHublioPlugin hublio not running yet pipe=%s and local "
                        "socket not bound yet\n",
                        (void*)this, socketPath.c_str());
            PostFromLoop(RemoteServicesMessage::Path(MSG_BIND_SOCKET, socketPath.c_str()));
        }
        else DriverTrace("CitrixVirtualChannel(%p)::ConnectToHublioPlugin socket already bound\n", (void*)this);
        StartHublioPlugin();
        return;
    }
    DriverTrace("CitrixVirtualChannel(%p)::ConnectToHublioPlugin hublioPlugin is running\n", (void*)this);
    if (PathExists(socketPath.c_str())) {
        if (!connected && !bound) {
            DriverTrace("CitrixVirtualChannel(%p)::ConnectToHublioPlugin pipe:%s\n", (void*)this, socketPath.c_str());
            PostFromLoop(RemoteServicesMessage::Path(MSG_CONNECT_SOCKET, socketPath.c_str()));
            return;
        }
        if (serverAnnounced) PostServerMessage(remote_mt::hublioServerDisconnected);
        ConnectToHublioServer();
        PostServerMessage(remote_mt::hublioServerConnected);
    }
    else {
        if (!bound) {
            DriverTrace("CitrixVirtualChannel(%p)::ConnectToHublioPlugin hublioPlugin running but different user "
                        "pipe=%s\n",
                        (void*)this, serverPath.c_str());
            PostFromLoop(RemoteServicesMessage::Path(MSG_BIND_SOCKET, serverPath.c_str()));
            return;
        }
        DriverTrace("CitrixVirtualChannel Server back again. Reconnect with the hublioPlugin\n");
        PostServerMessage(remote_mt::hublioServerDisconnected);
        PostServerMessage(remote_mt::hublioServerConnected);
    }
    pingTimer->Cancel();
    pingSent = false;
    serverAnnounced = true;
}

void CitrixVirtualChannel::DisconnectToHublioPlugin()
{
    DriverTrace("CitrixVirtualChannel(%p)::DisconnectToHublioPlugin hOpenChannel=%d server=%s socketConnected=%d "
                "helperSocket=%p socketBound=%d\n",
                (void*)this, channel, serverPath.c_str(), connected ? 1 : 0, (void*)helperSocket, bound ? 1 : 0);
    {
        std::lock_guard<std::mutex> g(queueMutex);
        while (RemoteServicesMessage* m = outgoing.first) delete m;
    }
    if (connected || helperSocket) {
        PostServerMessage(remote_mt::hublioServerDisconnected);
        serverAnnounced = false;
    }
    if (bound) PostFromLoop(new RemoteServicesMessage(MSG_SHUTDOWN, nullptr, 0, true));
}

void CitrixVirtualChannel::SocketConnectComplete(ISocket* socket)
{
    DriverTrace("CitrixVirtualChannel::SocketConnectComplete\n");
    if (!MainSocketCallback(socket, "SocketConnectComplete")) return;
    connectTimer->Cancel();
    connected = true;
    socket->Recv(mainBuffer, relayReceiveSize, true);
    ConnectToHublioServer();
    if (!serverPath.empty()) AnnounceServer(socket);
}

void CitrixVirtualChannel::SocketBindResult(ISocket* socket, const char* localAddr, u16 localPort)
{
    DriverTrace("CitrixVirtualChannel(%p)::SocketBindResult (%s:%d)\n", (void*)this, localAddr, localPort);
    if (!MainSocketCallback(socket, "SocketBindResult")) return;
    // The socket keeps the private mode it was made with; the peer's user is checked on accept.
    bound = true;
    socket->Listen();
    bindTimer->Cancel();
}

void CitrixVirtualChannel::SocketListenResult(ISocket* socket, const char* remoteAddr, u16 remotePort)
{
    DriverTrace("CitrixVirtualChannel::SocketListenResult (%s:%d)\n", remoteAddr, remotePort);
    if (!MainSocketCallback(socket, "SocketListenResult")) return;
    // One connection of hublioPlugin at a time.
    if (helper || Stopping()) {
        socket->Accept(nullptr);
        return;
    }
    helper = new CitrixVirtualChannelHelper(this);
    socket->Accept(helper);
}

void CitrixVirtualChannel::SocketSendResult(ISocket* socket)
{
    if (MainSocketCallback(socket, "SocketSendResult")) SendResultWhileClosing();
}

void CitrixVirtualChannel::SocketShutdown(ISocket* socket, shutdownReason reason)
{
    DriverTrace("CitrixVirtualChannel(%p)::SocketShutdown sockets=%p,%p connected=%d socketBound=%d reason=%d "
                "closing=%d execCnt=%d\n",
                (void*)this, (void*)mainSocket, (void*)helperSocket, connected ? 1 : 0, bound ? 1 : 0, (int)reason,
                Closing() ? 1 : 0, (int)posts->Pending());
    if (!MainSocketCallback(socket, "SocketShutdown")) {
        // Its last callback: it goes, and the channel's link stays as it is.
        delete socket;
        return;
    }
    delete socket;
    mainSocket = nullptr;
    connected = bound = false;
    if (Stopping()) {
        posts->CheckClose();
        return;
    }
    if (ShutdownWhileClosing()) return;
    DisconnectToHublioServer();
    DriverTrace("CitrixVirtualChannel(%p)::SocketShutdown start bind timer in %d sec\n", (void*)this,
                bindInterval / 1000);
    bindTimer->Start(bindInterval);
    if (reason == SOCKET_SHUTDOWN_ADDRESS_IN_USE)
        DriverTrace("CitrixVirtualChannel(%p)::SocketShutdown a running process listens on %s but hublioPlugin is not "
                    "listed among the running applications: the path is left to it\n",
                    (void*)this, socketPath.c_str());
    // A socket file nobody listens on any more is removed; a live one stays its listener's.
    else if (!IsHublioPluginRunning()) SocketFileRemoveStale(socketPath.c_str());
}

bool CitrixVirtualChannel::MainSocketCallback(ISocket* socket, const char* callback)
{
    if (FindBySocket(socket) == this) return true;
    DriverTrace("CitrixVirtualChannel(%p)::%s socket=%p is not the main socket of this channel, ignored\n", (void*)this,
                callback, (void*)socket);
    return false;
}

void CitrixVirtualChannel::HelperSocketShutdown()
{
    DriverTrace("CitrixVirtualChannel(%p)::HelperSocketShutdown socketBound=%d remoteServicesDll=%s\n", (void*)this,
                bound ? 1 : 0, serverPath.c_str());
    helperSocket = nullptr;
    if (serverPath.empty() && mainSocket) mainSocket->Shutdown();
}
