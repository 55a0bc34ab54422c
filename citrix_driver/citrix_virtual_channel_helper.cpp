#include "citrix_driver/citrix_virtual_channel_helper.h"

#include "citrix_driver/citrix_virtual_channel.h"
#include "citrix_driver/driver_trace.h"
#include "platform/citrix_vc/citrix_vc.h"

CitrixVirtualChannelHelper::CitrixVirtualChannelHelper(CitrixVirtualChannel* channel)
    : socket(nullptr), channel(channel), buffer(static_cast<byte*>(VdMemAllocate(relayReceiveSize)))
{
}

CitrixVirtualChannelHelper::~CitrixVirtualChannelHelper()
{
    VdMemFree(buffer);
}

void CitrixVirtualChannelHelper::SocketAcceptComplete(ISocket* s)
{
    DriverTrace("CitrixVirtualChannelHelper(%p)::SocketAcceptComplete channel=%p socket=%p server=%s\n", (void*)this,
                (void*)channel, (void*)s, channel->serverPath.c_str());
    socket = s;
    socket->Recv(buffer, relayReceiveSize, true);
    channel->helperSocket = socket;
    channel->ConnectToHublioServer();
    channel->AnnounceServer(socket);
}

void CitrixVirtualChannelHelper::SocketShutdown(ISocket* s, shutdownReason reason)
{
    DriverTrace("CitrixVirtualChannelHelper(%p)::SocketShutdown channel=%p socket=%p reason=%d closing=%d\n",
                (void*)this, (void*)channel, (void*)s, (int)reason, channel->Closing() ? 1 : 0);
    delete s;
    CitrixVirtualChannel* c = channel;
    if (c->helperSocket == s) c->helperSocket = nullptr;
    if (c->helper == this) c->helper = nullptr;
    if (c->Stopping()) {
        delete this;
        c->posts->CheckClose();
        return;
    }
    if (!c->ShutdownWhileClosing()) {
        c->HelperSocketShutdown();
        c->DisconnectToHublioServer();
    }
    delete this;
}

void CitrixVirtualChannelHelper::SocketSendResult(ISocket* s)
{
    channel->SendResultWhileClosing();
}

void CitrixVirtualChannelHelper::SocketRecvResult(ISocket* s, void* buf, size_t len)
{
    channel->ReceivedFromPlugin(s, buffer, len);
}
