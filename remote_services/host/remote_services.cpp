#include "remote_services/host/remote_services.h"

#include "remote_services/host/local_dll_connection.h"
#include "remote_services/host/remote_services_service.h"
#include "remote_services/messages/session_messages.h"

RemoteServices::RemoteServices(RemoteServicesService* service, AppStartArgs* args, bool citrix)
    : AppInstance(service, args), remoteService(service), citrix(citrix),
      state(remoteServicesStates, RemoteServicesState::Running, {"RemoteServices", this, this, remoteServicesLogFlag}),
      path(citrix ? service->citrixPipe : service->localPipe),
      localSocket(nullptr), localHandler(this),
      mainState(mainSocketStates, MainSocketState::None, {"RemoteServices", this, this, remoteServicesLogFlag}),
      localDllConn(nullptr), bindTimer(remoteService->iomux, this), bindInterval(1000), remoteClientConnected(false),
      remoteServerConnected(false), remoteServer(nullptr), callCounter(0),
      posts(service->iomux, this, {"RemoteServices", this, this, remoteServicesLogFlag})
{
    IRemoteServicesExecutors* executors = remoteService->executors;
    audio = executors->CreateUAudioIo(this, this);
    video = executors->CreateUVideoIo(this, this);
    ringer = executors->CreateURingerIo(this, this);
    audioProxy = executors->CreateIAudioIo(service->iomux, this, this);
    videoProxy = executors->CreateIVideoIo(service->iomux, this, this);
    if (videoProxy) videoProxy->Initialize(this, nullptr, nullptr);
    ringerProxy = executors->CreateIRingerIo(service->iomux, this);
    if (ringerProxy) ringerProxy->Initialize(this, nullptr, nullptr);
}

RemoteServices::~RemoteServices()
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::~RemoteServices citrix=%d", (void*)this, citrix);
    delete audio;
    delete video;
    delete ringer;
    delete audioProxy;
    delete videoProxy;
    delete ringerProxy;
    while (calls.first) delete calls.first;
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
    InstanceLogPrintf(this, remoteServicesLogFlag,
                      "RemoteServices(%p)::Stop localSocket=%p localDllConn=%p remoteServer=%p citrix=%d", (void*)this,
                      (void*)localSocket, (void*)localDllConn, (void*)remoteServer, citrix);
    if (closing()) return;
    state.Move(RemoteServicesState::Stopping);
    bindTimer.Cancel();
    // The relay hears it first; the send completion then shuts the main socket down. A
    // connection that is already closing sends nothing, so nothing would complete: the socket
    // goes now (or, should the connection go first, then).
    if (localDllConn && !localDllConn->Closing()) SendControl(remote_mt::hublioDllDisconnected);
    else ShutdownMainSocket();
    // Each ends with its completion (RemoteServerClosed, Close...Complete).
    if (remoteServer) remoteServer->Close();
    if (audioProxy) audioProxy->Close(this);
    if (videoProxy) videoProxy->Close();
    if (ringerProxy) ringerProxy->Close(this);
    TryStop();
}

void RemoteServices::TryStop()
{
    InstanceLogPrintf(this, remoteServicesLogFlag,
                      "RemoteServices(%p)::TryStop closing=%d remoteServer=%p sockets=%p localDll=%p,%d audio=%p "
                      "video=%p ringer=%p mediaServer=%d mediaClient=%d citrix=%d",
                      (void*)this, closing(), (void*)remoteServer, (void*)localSocket, (void*)localDllConn,
                      refused.first != nullptr, (void*)audioProxy, (void*)videoProxy, (void*)ringerProxy, media.first != nullptr,
                      mediaProxies.first != nullptr, citrix);
    if (!closing() || remoteServer || localSocket || localDllConn || refused.first || audioProxy || videoProxy || ringerProxy ||
        media.first || mediaProxies.first)
        return;
    remoteService->AppStopped(this);
}

void RemoteServices::TryStopLater()
{
    if (closing()) posts.Post(tryStop);
}

void RemoteServices::UMediaDeleted()
{
    TryStopLater();
}

void RemoteServices::IMediaDeleted()
{
    TryStopLater();
}

void RemoteServices::CloseAudioIoComplete()
{
    delete audioProxy;
    audioProxy = nullptr;
    if (closing()) TryStop();
}

void RemoteServices::CloseVideoIoComplete()
{
    delete videoProxy;
    videoProxy = nullptr;
    if (closing()) TryStop();
}

void RemoteServices::CloseRingerIoComplete()
{
    delete ringerProxy;
    ringerProxy = nullptr;
    if (closing()) TryStop();
}

void RemoteServices::PostedCall(unsigned call)
{
    if (call == tryStop) TryStop();
    else remoteService->launcher->Shutdown();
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
    SendControl(remote_mt::hublioDllConnected);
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
