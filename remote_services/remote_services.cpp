#include "remote_services/remote_services.h"

#include "remote_services/local_dll_connection.h"
#include "remote_services/remote_envelope.h"
#include "remote_services/remote_services_service.h"
#include "sdk/common/loop/iomux.h"

RemoteServices::RemoteServices(RemoteServicesService* service, AppStartArgs* args, bool citrix)
    : AppInstance(service, args), remoteService(service), citrix(citrix), closing(false),
      path(citrix ? service->citrixPipe : service->localPipe),
      localSocket(nullptr), localHandler(this),
      mainState(mainSocketStates, MainSocketState::None, {"RemoteServices", this, this, remoteServicesLogFlag}),
      localDllConn(nullptr), bindTimer(remoteService->iomux, this), bindInterval(1000), remoteClientConnected(false),
      remoteServerConnected(false)
{
    audio = remoteService->executors->CreateUAudioIo(this, this);
    video = remoteService->executors->CreateUVideoIo(this, this);
    ringer = remoteService->executors->CreateURingerIo(this, this);
}

RemoteServices::~RemoteServices()
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::~RemoteServices citrix=%d", (void*)this, citrix);
    delete audio;
    delete video;
    delete ringer;
    while (users.first) delete users.first;
    while (PipeList()->first) delete PipeList()->first;
    remoteService->InstanceGone(this);
}

IoMux* RemoteServices::Loop() const
{
    return remoteService->iomux;
}

void RemoteServices::SetRemoteServicesUser(URemoteServices* user)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::SetRemoteServicesUser user:%p,%d", (void*)this,
                      (void*)user, remoteClientConnected);
    if (!user) return;
    for (URemoteServicesHelper* h = users.first; h; h = h->next)
        if (h->user == user) return;
    users.push_back(new URemoteServicesHelper(user));
    if (remoteClientConnected) user->RemoteClientConnected();
}

void RemoteServices::Stop()
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::Stop localSocket=%p localDllConn=%p citrix=%d",
                      (void*)this, (void*)localSocket, (void*)localDllConn, citrix);
    if (closing) return;
    closing = true;
    bindTimer.Cancel();
    // The relay hears it first; the send completion then shuts the main socket down. A
    // connection that is already closing sends nothing, so nothing would complete: the socket
    // goes now (or, should the connection go first, then).
    if (localDllConn && !localDllConn->Closing()) SendControl("hublioDllDisconnected");
    else ShutdownMainSocket();
    TryStop();
}

void RemoteServices::TryStop()
{
    InstanceLogPrintf(this, remoteServicesLogFlag,
                      "RemoteServices(%p)::TryStop closing=%d sockets=%p localDll=%p,%d media=%d citrix=%d", (void*)this,
                      closing, (void*)localSocket, (void*)localDllConn, refused.first != nullptr, media.first != nullptr,
                      citrix);
    if (!closing || localSocket || localDllConn || refused.first || media.first) return;
    remoteService->AppStopped(this);
}

void RemoteServices::UMediaDeleted()
{
    if (closing) remoteService->iomux->PostExec(this, &closing);
}

void RemoteServices::IoExec(void* data)
{
    if (data == &closing) {
        TryStop();
        return;
    }
    if (data) {
        // Only a connection that still exists: it may have ended meanwhile.
        for (LocalDllConnection* c = refused.first; c; c = c->next)
            if (c == data) c->Close();
        if (data == localDllConn) localDllConn->Close();
        return;
    }
    remoteService->launcher->Shutdown();
}

void RemoteServices::SendControl(const char* mt)
{
    byte frame[128];
    size_t len = RemoteControlFrame(mt, frame, sizeof(frame));
    if (len && localDllConn) localDllConn->Send(frame, len);
}

void RemoteServices::RemoteServerConnected()
{
    InstanceLogPrintf(this, remoteServicesLogFlag,
                      "RemoteServices(%p)::RemoteServerConnected localDllConn=%p citrix=%d", (void*)this,
                      (void*)localDllConn, citrix);
    remoteServerConnected = true;
    for (URemoteServicesHelper* h = users.first; h; h = h->next) h->user->RemoteServerConnected();
    if (audio) audio->RemoteServerConnected(localDllConn);
    if (video) video->RemoteServerConnected(localDllConn);
    if (ringer) ringer->RemoteServerConnected(localDllConn);
    SendControl("hublioDllConnected");
}

void RemoteServices::RemoteServerDisconnected()
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::RemoteServerDisconnected", (void*)this);
    remoteServerConnected = false;
    for (URemoteServicesHelper* h = users.first; h; h = h->next) h->user->RemoteServerDisconnected();
    ExecutorsServerGone();
}

void RemoteServices::ExecutorsServerGone()
{
    if (audio) audio->RemoteServerDisconnected();
    for (IRemoteServicesUMedia* m = media.first; m;) {
        IRemoteServicesUMedia* next = m->next;
        m->RemoteServerDisconnected();
        m = next;
    }
    if (video) video->RemoteServerDisconnected();
    if (ringer) ringer->RemoteServerDisconnected();
}
