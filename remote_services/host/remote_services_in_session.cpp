// The in-session role: calls and media proxies announced to the remote client through the
// remote server, and the client's frames that drive the proxies.
#include <cstring>
#include <memory>

#include "remote_services/frame/remote_frame.h"
#include "remote_services/host/remote_services.h"
#include "remote_services/host/remote_services_service.h"
#include "remote_services/messages/media_messages.h"
#include "remote_services/messages/remote_envelope.h"
#include "remote_services/messages/remote_log_mask.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/debug.h"

void RemoteServices::SetRemoteServer(IRemoteServer* server)
{
    remoteServer = server;
    // Its frames come to this instance.
    if (server) server->SetUser(this);
}

RemoteServicesSignalingCallHelper* RemoteServices::FindCall(const void* user) const
{
    for (RemoteServicesSignalingCallHelper* c = calls.first; c; c = c->next)
        if (c->user == user) return c;
    return nullptr;
}

void RemoteServices::CreateCall(const void* user)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::CreateCall user=%p remoteServer=%p",
                      (void*)this, user, (void*)remoteServer);
    if (!remoteServer) return;
    RemoteMessage m(RemoteInterface::ISignalingRemote, remote_mt::CreateCall);
    RemoteWrite(&m, m.Root(), RemoteCallOf{callCounter});
    m.Send(this, this, remoteServicesLogFlag, "RemoteServices::CreateCall:");
    calls.push_back(new RemoteServicesSignalingCallHelper(user, callCounter));
    callCounter++;
}

void RemoteServices::DeleteCall(const void* user)
{
    RemoteServicesSignalingCallHelper* c = FindCall(user);
    if (c) {
        RemoteMessage m(RemoteInterface::ISignalingRemote, remote_mt::DeleteCall);
        RemoteWrite(&m, m.Root(), RemoteCallOf{c->callId});
        m.Send(this, this, remoteServicesLogFlag, "RemoteServices::DeleteCall:");
        delete c;
    }
    if (!calls.first) callCounter = 0;
}

IMedia* RemoteServices::CreateMedia(IoMux* iomux, UMedia* user, IInstanceLog* log, int mediaType)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::CreateMedia user=%p,%p mediaType=%d server=%p,%p",
                      (void*)this, (void*)user, RemoteCallUser(user), mediaType, (void*)remoteServer,
                      (void*)remoteService);
    if (!remoteServer) return nullptr;
    RemoteServicesSignalingCallHelper* call = FindCall(RemoteCallUser(user));
    if (!call || call->callId == -1) {
        InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::CreateMedia no call found for this user!",
                          (void*)this);
        return nullptr;
    }
    int id = ToMediaType(mediaType) == MediaType::Audio ? 0 : 1;
    RemoteMessage m(RemoteInterface::IMedia, remote_mt::CreateMedia);
    RemoteWrite(&m, m.Root(), RemoteCreateMedia{{id, call->callId}, mediaType});
    m.Send(this, this, remoteServicesLogFlag, "RemoteServices::CreateMedia:");
    RemoteServicesIMedia* proxy = new RemoteServicesIMedia(iomux, this, user, id, call->callId, this);
    mediaProxies.push_back(proxy);
    proxy->RemoteClientConnected(this);
    return proxy;
}

int RemoteServices::GetCallId(const void* user)
{
    RemoteServicesSignalingCallHelper* c = FindCall(user);
    return c ? c->callId : -1;
}

int RemoteServices::GetMediaId(const void* user, int mediaType)
{
    for (RemoteServicesIMedia* p = mediaProxies.first; p; p = p->next)
        if (!p->IsClosed() && p->Type() == ToMediaType(mediaType) && p->CallUser() == user) return p->GetId();
    InstanceLogPrintf(this, remoteServicesLogFlag,
                      "RemoteServices(%p)::GetMediaId media interface not found! user=%p mediaType=%d", (void*)this,
                      user, mediaType);
    return -1;
}

void RemoteServices::SetUMediaIoChannel(const void* user, int mediaType, int id)
{
    MediaType type = ToMediaType(mediaType);
    if (type == MediaType::Audio && audioProxy) audioProxy->SetUMediaIoChannel(user, id);
    else if (type == MediaType::Video && videoProxy) videoProxy->SetUMediaIoChannel(user, id);
}

void RemoteServices::Send(const void* frame, size_t len)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::Send to remote client len=%u remoteServer=%p",
                      (void*)this, (unsigned)len, (void*)remoteServer);
    if (remoteServer) remoteServer->Send(frame, len);
}

void RemoteServices::RemoteServerClosed()
{
    remoteServer = nullptr;
    TryStop();
}

void RemoteServices::RemoteClientConnected()
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::RemoteClientConnected user=%d", (void*)this,
                      users.first != nullptr);
    remoteClientConnected = true;
    for (URemoteServicesHelper* h = users.first; h; h = h->next) h->user->RemoteClientConnected();
    if (audioProxy) audioProxy->RemoteClientConnected(this);
    if (videoProxy) videoProxy->RemoteClientConnected(this);
    for (RemoteServicesIMedia* p = mediaProxies.first; p; p = p->next)
        if (!p->IsClosed()) p->RemoteClientConnected(this);
    if (ringerProxy) ringerProxy->RemoteClientConnected(this);
}

void RemoteServices::RemoteClientDisconnected()
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::RemoteClientDisconnected user=%d", (void*)this,
                      users.first != nullptr);
    remoteClientConnected = false;
    for (URemoteServicesHelper* h = users.first; h; h = h->next) h->user->RemoteClientDisconnected();
    if (audioProxy) audioProxy->RemoteClientDisconnected();
    if (videoProxy) videoProxy->RemoteClientDisconnected();
    for (RemoteServicesIMedia* p = mediaProxies.first; p; p = p->next) p->RemoteClientDisconnected();
    if (ringerProxy) ringerProxy->RemoteClientDisconnected();
}

void RemoteServices::RemoteClientMtu(int mtu)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::RemoteClientMtu mtu=%d users=%d", (void*)this,
                      mtu, users.first != nullptr);
    for (RemoteServicesIMedia* p = mediaProxies.first; p; p = p->next) p->RemoteClientMtu(mtu);
    if (videoProxy) videoProxy->RemoteClientMtu(mtu);
}

void RemoteServices::RecvRaw(const byte* frame, size_t len)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::RecvRaw len=%u", (void*)this, (unsigned)len);
}

void RemoteServices::Recv(char* text, size_t len)
{
    RemoteLogMessage(this, remoteServicesLogFlag, "RemoteServices::Recv:", text, len ? len - 1 : 0);
    std::unique_ptr<json_io> json(new json_io(text));
    RemoteEnvelope e;
    if (!RemoteEnvelopeRead(json.get(), &e)) {
        InstanceLogPrintf(this, remoteServicesLogFlag,
                          "RemoteServices(%p)::Recv from remote terminal client len=%u failed to decode", (void*)this,
                          (unsigned)len);
        return;
    }
    if (!e.mt || !e.inf) {
        InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::Recv mt=%s or interface=%s missing",
                          (void*)this, e.mt ? e.mt : "", e.inf ? e.inf : "");
        return;
    }
    switch (e.iface) {
    case RemoteInterface::UMedia:
        if (!e.idPresent || !e.callIdPresent) return;
        InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::Recv UMedia mt=%s id=%d callId=%d",
                          (void*)this, e.mt, e.id, e.callId);
        for (RemoteServicesIMedia* p = mediaProxies.first; p; p = p->next) {
            if (!p->IsClosed() && p->GetId() == e.id && p->GetCallId() == e.callId) {
                p->Message(e.mt, json.get(), e.root);
                return;
            }
        }
        return;
    case RemoteInterface::UAudioIo:
        InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::Recv UAudioIo mt=%s", (void*)this, e.mt);
        if (audioProxy) audioProxy->Message(e.mt, json.get(), e.root);
        return;
    case RemoteInterface::UVideoIo:
        InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::Recv UVideoIo mt=%s", (void*)this, e.mt);
        if (videoProxy) videoProxy->Message(e.mt, json.get(), e.root);
        return;
    case RemoteInterface::URingerIo:
        InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::Recv URingerIo mt=%s", (void*)this, e.mt);
        if (ringerProxy) ringerProxy->Message(e.mt, json.get(), e.root);
        return;
    case RemoteInterface::StaticVirtualChannel:
        StaticVirtualChannelOfClient(e.mt, json.get(), e.root);
        return;
    default:
        return;
    }
}

void RemoteServices::StaticVirtualChannelOfClient(const char* mt, json_io* json, u16 root)
{
    InstanceLogPrintf(this, remoteServicesLogFlag,
                      "RemoteServices(%p)::Recv StaticVirtualChannel mt=%s remoteClientConnected=%d", (void*)this, mt,
                      remoteClientConnected);
    static const RemoteHandler<RemoteServices> handlers[] = {
        {remote_mt::hublioDllConnected, &RemoteServices::ClientDllConnected},
        {remote_mt::hublioDllDisconnected, &RemoteServices::ClientDllDisconnected},
        {remote_mt::MTU, &RemoteServices::ClientMtu},
        {remote_mt::TimerOnTimeout, &RemoteServices::ClientTimerOnTimeout},
        {remote_mt::ClosePlugin, &RemoteServices::ClientClosePlugin},
    };
    RemoteDispatch(handlers, this, mt, json, root);
}

void RemoteServices::ClientDllConnected(const json_io*, u16)
{
    RemoteClientConnected();
    if (remoteServer) remoteServer->RemoteClientConnected(true);
}

void RemoteServices::ClientDllDisconnected(const json_io*, u16)
{
    RemoteClientDisconnected();
    if (remoteServer) remoteServer->RemoteClientConnected(false);
}

void RemoteServices::ClientMtu(const json_io* json, u16 root)
{
    RemoteMtu m;
    if (RemoteRead(json, root, &m)) RemoteClientMtu(m.value);
}

void RemoteServices::ClientTimerOnTimeout(const json_io*, u16)
{
    Send(remoteTimerOnTimeoutText, sizeof(remoteTimerOnTimeoutText));
}

void RemoteServices::ClientClosePlugin(const json_io*, u16)
{
    if (theDebug) theDebug->Printf("ClosePlugin from the session: the application quits");
    RemoteServerDisconnected();
    posts.Post(quit);
}
