#pragma once
// One instance of the remote-services host. The local instance ("windows") never opens its
// socket. The Citrix instance ("citrix" in the Documents directory) connects to the relay
// driver's socket when that file exists, else binds the path and listens; whenever its socket is
// lost it binds again after 1, 2, 4, 8, 16 and then every 32 seconds. Frames from the relay are
// dispatched to the executors; the link's own control messages ("StaticVirtualChannel") are
// handled here.
//
// The in-session role: with a remote server (IRemoteServer) the instance is the media provider
// and signalling of a client inside the session, through proxies whose messages the remote
// server carries; its frames come back through Recv.
//
// Main socket: None -> Connecting -> Connected, or None -> Binding -> Listening; any of them ->
// ShuttingDown -> None (then the bind timer runs, unless the instance is closing).
//
// The instance: Running -> Stopping (Stop); the service deletes it once nothing is left.
#include "remote_services/frame/remote_frame_reader.h"
#include "remote_services/frame/remote_service_dll.h"
#include "remote_services/host/remote_server.h"
#include "remote_services/proxies/remote_services_imedia.h"
#include "remote_services/remote_services_if.h"
#include "remote_services/remote_services_proxy_if.h"
#include "sdk/common/app_platform/app_instance.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/socket/socket.h"
#include "sdk/common/state/state_machine.h"

class IoMux;
class LocalDllConnection;
class RemoteServices;
class RemoteServicesService;
class json_io;
struct RemoteEnvelope;

enum class MainSocketState { None, Connecting, Connected, Binding, Listening, ShuttingDown, Count };

constexpr StateTable<MainSocketState> mainSocketStates = {
    {MainSocketState::None, "None", {MainSocketState::Connecting, MainSocketState::Binding}},
    {MainSocketState::Connecting, "Connecting", {MainSocketState::Connected, MainSocketState::ShuttingDown}},
    {MainSocketState::Connected, "Connected", {MainSocketState::ShuttingDown}},
    {MainSocketState::Binding, "Binding", {MainSocketState::Listening, MainSocketState::ShuttingDown}},
    {MainSocketState::Listening, "Listening", {MainSocketState::ShuttingDown}},
    {MainSocketState::ShuttingDown, "ShuttingDown", {MainSocketState::None}},
};

enum class RemoteServicesState { Running, Stopping, Count };

constexpr StateTable<RemoteServicesState> remoteServicesStates = {
    {RemoteServicesState::Running, "Running", {RemoteServicesState::Stopping}},
    {RemoteServicesState::Stopping, "Stopping", {}},
};

// The user of the main socket: passes its events on to the instance.
class LocalHandlerSocket : public USocket {
public:
    explicit LocalHandlerSocket(RemoteServices* owner) : owner(owner) {}
    void SocketConnectComplete(ISocket* socket) override;
    void SocketBindResult(ISocket* socket, const char* localAddr, u16 localPort) override;
    void SocketListenResult(ISocket* socket, const char* remoteAddr, u16 remotePort) override;
    void SocketShutdown(ISocket* socket, shutdownReason reason) override;
    void SocketSendResult(ISocket* socket) override;
    void SocketRecvResult(ISocket* socket, void* buf, size_t len) override;
    void SocketRecvCanceled(ISocket* socket, void* buf) override {}

private:
    RemoteServices* owner;
};

// Wraps a user for the instance's list of users.
class URemoteServicesHelper : public vstd::listElement<URemoteServicesHelper> {
public:
    explicit URemoteServicesHelper(URemoteServices* user) : user(user) {}
    URemoteServices* user;
};

// A call of the in-session role: its owner and callId.
class RemoteServicesSignalingCallHelper : public vstd::listElement<RemoteServicesSignalingCallHelper> {
public:
    RemoteServicesSignalingCallHelper(const void* user, int callId) : user(user), callId(callId) {}
    const void* const user;
    const int callId;
};

class RemoteServices : public AppInstance,
                       public IMediaProvider,
                       public ISignalingRemote,
                       public UAudioIo,
                       public UVideoIo,
                       public URingerIo,
                       public URemoteServicesMedia,
                       public URemoteServer,
                       public URemoteServicesConnection,
                       public URemoteFrameReader,
                       public UTimer,
                       private UPostedCalls {
public:
    RemoteServices(RemoteServicesService* service, AppStartArgs* args, bool citrix);
    ~RemoteServices() override;

    void StartService();
    // Stops the instance: the relay is told, the socket closed; the service is told (and deletes
    // the instance) once nothing is left.
    void Stop() override;
    // A null user changes nothing; a user is listed once.
    void SetRemoteServicesUser(URemoteServices* user);
    // The in-session role's link; the instance becomes its user.
    void SetRemoteServer(IRemoteServer* server);
    bool HasRemoteServer() const { return remoteServer != nullptr; }
    // The proxies of the in-session role; null where the executor factory makes none.
    IAudioIo* GetAudioIo() const { return audioProxy; }
    IRingerIo* GetRingerIo() const { return ringerProxy; }
    IVideoIo* GetVideoIo() const { return videoProxy; }
    IMediaProvider* GetMediaProvider() { return this; }
    ISignalingRemote* GetSignalingRemote() { return this; }

    // IMediaProvider: a media proxy of user's call; null without a remote server or a call.
    IMedia* CreateMedia(IoMux* iomux, UMedia* user, IInstanceLog* log, int mediaType) override;
    // ISignalingRemote
    void CreateCall(const void* user) override;
    void DeleteCall(const void* user) override;
    // UAudioIo, UVideoIo, URingerIo: a proxy has closed.
    void CloseAudioIoComplete() override;
    void CloseVideoIoComplete() override;
    void CloseRingerIoComplete() override;
    // URemoteServicesMedia, proxy side.
    int GetCallId(const void* user) override;
    int GetMediaId(const void* user, int mediaType) override;
    void SetUMediaIoChannel(const void* user, int mediaType, int id) override;
    void IMediaDeleted() override;
    // URemoteServer: the remote server's frames drive the proxies.
    void Recv(char* text, size_t len) override;
    void RecvRaw(const byte* frame, size_t len) override;
    void RemoteClientConnected() override;
    void RemoteClientDisconnected() override;
    void RemoteServerClosed() override;
    // URemoteServicesConnection: the proxies' frames go to the remote server.
    void Send(const void* frame, size_t len) override;

    // Bind timer.
    void TimerOnTimeout(ITimer* timer) override;
    void UMediaDeleted() override;
    UMediaIoChannel* GetUMediaIoChannel(int mediaType, int callId) override;
    bool SetMediaIoChannel(IMediaIoChannel* channel, int mediaType, int callId) override;
    void CloseMediaIoChannel(IMediaIoChannel* channel, int mediaType, int callId) override;
    void MediaIoChannelInitialized(IMediaIoChannel* channel, int mediaType, int callId) override;
    // One frame from the relay, from either reader.
    void RemoteFrameReceived(u8 type, byte* frame, size_t size) override;

    // Main socket events.
    void LocalSocketConnectComplete(ISocket* socket);
    void LocalSocketBindResult(ISocket* socket, const char* localAddr, u16 localPort);
    void LocalSocketListenResult(ISocket* socket, const char* remoteAddr, u16 remotePort);
    void LocalSocketShutdown(ISocket* socket, shutdownReason reason);
    void LocalSocketSendResult(ISocket* socket);
    void LocalSocketRecvResult(ISocket* socket, void* buf, size_t len);

    // From the relay connections.
    void LocalDllConnected(LocalDllConnection* connection);
    void LocalDllDisconnected(LocalDllConnection* connection);
    // A connection without a socket of its own sends on the main socket.
    void SendDll(const void* frame, size_t len);

    // Frames from the relay: JSON text (NUL-terminated, len counting the NUL) and binary frames.
    void RecvDll(char* text, size_t len);
    void RecvRawDll(const byte* frame, size_t size);

    // For the host, the connections and tests.
    IoMux* Loop() const;
    const char* Path() const { return path; }
    bool Citrix() const { return citrix; }
    bool RemoteServerIsConnected() const { return remoteServerConnected; }
    bool RemoteClientIsConnected() const { return remoteClientConnected; }
    MainSocketState MainState() const { return mainState.Get(); }
    unsigned BindInterval() const { return bindInterval; }
    LocalDllConnection* LocalDll() const { return localDllConn; }
    vstd::list<RemoteServiceDll>* PipeList() { return &pipeLists[citrix ? 3 : 1]; }

private:
    // Posted: TryStop, or the application quits.
    enum : unsigned { tryStop, quit };
    void PostedCall(unsigned call) override;
    void FinalClose() override {}
    bool closing() const { return state.Is(RemoteServicesState::Stopping); }
    void CreateMainSocket();
    void BindMainSocket();
    void ArmMainReceive();
    // Once; the end comes as LocalSocketShutdown.
    void ShutdownMainSocket();
    void UpdatePipeList();
    void ReadRemoteServers();
    void WriteRemoteServers();
    void RemoteServerConnected();
    void RemoteServerDisconnected();
    // Audio, every media, video and ringer executor drop the relay connection.
    void ExecutorsServerGone();
    void StaticVirtualChannel(const char* mt);
    // The relay's control messages.
    void RelayServerConnected(const json_io* json, u16 root);
    void RelayServerDisconnected(const json_io* json, u16 root);
    void RelayClosePlugin(const json_io* json, u16 root);
    void RelayTimerOnTimeout(const json_io* json, u16 root);
    void DispatchMedia(const RemoteEnvelope& e, json_io* json);
    void SendControl(const char* mt);
    void TryStop();
    // TryStop from a later loop pass: the caller is a destructor.
    void TryStopLater();
    void RemoteClientMtu(int mtu);
    void StaticVirtualChannelOfClient(const char* mt, json_io* json, u16 root);
    // The remote client's control messages.
    void ClientDllConnected(const json_io* json, u16 root);
    void ClientDllDisconnected(const json_io* json, u16 root);
    void ClientMtu(const json_io* json, u16 root);
    void ClientTimerOnTimeout(const json_io* json, u16 root);
    void ClientClosePlugin(const json_io* json, u16 root);
    RemoteServicesSignalingCallHelper* FindCall(const void* user) const;
    IRemoteServicesUMedia* FindMedia(MediaType mediaType, int callId) const;
    IRemoteServicesUMedia* FindChannelHolder(const IMediaIoChannel* channel, MediaType mediaType, int callId) const;

    RemoteServicesService* remoteService;
    bool citrix;
    StateMachine<RemoteServicesState> state;
    const char* path;
    ISocket* localSocket;
    LocalHandlerSocket localHandler;
    StateMachine<MainSocketState> mainState;
    RemoteFrameReader reader;
    LocalDllConnection* localDllConn;
    vstd::list<LocalDllConnection> refused;
    vstd::list<RemoteServiceDll> pipeLists[4];
    ITimer bindTimer;
    unsigned bindInterval;
    vstd::list<URemoteServicesHelper> users;
    bool remoteClientConnected;
    bool remoteServerConnected;
    vstd::list<IRemoteServicesUMedia> media;
    // Null for a kind the executor factory does not make.
    IRemoteServicesConnection* audio;
    IRemoteServicesConnection* video;
    IRemoteServicesConnection* ringer;

    // The in-session role.
    IRemoteServer* remoteServer;
    vstd::list<RemoteServicesIMedia> mediaProxies;
    int callCounter;
    vstd::list<RemoteServicesSignalingCallHelper> calls;
    IRemoteServicesIAudioIo* audioProxy;
    IRemoteServicesIVideoIo* videoProxy;
    IRemoteServicesIRingerIo* ringerProxy;
    PostedCalls posts;
};
