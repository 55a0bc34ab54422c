#pragma once
// The service "ringer": owns RingerIo and, unless the devices are remote, the Mac's ringer
// device; serves websocket sessions that list ringer devices and ringtones, select them per
// application and start and stop ringing. The sessions come from a web-server plug-in, made
// when a provider is given and the start record names a web server (the service host gives
// none). Core thread only.
#include <string>

#include "audio/ringer/ringer_io.h"
#include "remote_services/remote_services_if.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/io_handlers.h"
#include "sdk/common/loop/vstd_list.h"
#include "services/app_services_factory.h"
#include "services/websocket/webserver_plugin.h"

struct AppStartArgs;
struct MediaIoSettings;
class AppClientRingerSession;
class ISocketProvider;

class IAppClientRinger {
public:
    // Reads the devices again, after dropping the remote ones when cleanRemote.
    virtual void RefreshDevices(bool cleanRemote) = 0;

protected:
    ~IAppClientRinger() = default;
};

class AppClientRinger : public UWebserverPlugin,
                        public IShutdownHandler,
                        public IInstanceLog,
                        public IAppClientRinger,
                        public URingerIo,
                        public UDeviceIo,
                        public URingtone,
                        public URemoteServices,
                        public IAppHostedService {
public:
    AppClientRinger(IoMux* mux, IWebserverPluginProvider* provider, ISocketProvider* localSockets, AppStartArgs* start,
                    MediaIoSettings* settings);
    ~AppClientRinger() override;

    // What the service host's factory makes and hands on: the service, and its RingerIo for the
    // remote-services service.
    static IAppHostedService* CreateService(IoMux* mux, const AppSocketProviders& providers, AppStartArgs* start,
                                            MediaIoSettings* settings);
    static IRingerIo* RingerIoOf(IAppHostedService* service);

    IRingerIo* RingerIo() { return ringerIo; }
    void RefreshDevices(bool cleanRemote) override;
    // Called by a session's destructor.
    void RemoveSession(AppClientRingerSession* session);
    const char* Password() const { return password.c_str(); }
    // The target of ringing requests: the RingerIo, or when the devices are remote a remote
    // ringer (none is ever known here), else null.
    IRingerIo* RingingTarget();

    // UWebserverPlugin: websockets on any path become sessions; plain HTTP is refused.
    void WebserverPluginClose(IWebserverPlugin* plugin, int reason, bool closed) override;
    void WebserverPluginHttpListenResult(IWebserverPlugin* plugin, int method, const char* data) override;
    void WebserverWebsocketListenResult(IWebserverPlugin* plugin, const char* path, const char* host,
                                        const char* origin) override;
    // IShutdownHandler
    void Shutdown() override;
    void ShutdownTimeout() override;
    // IInstanceLog
    const char* GetAppName() override { return appName.c_str(); }
    const char* GetAppDomain() override { return appDomain.c_str(); }
    // URingerIo
    void CloseRingerIoComplete() override;
    // UDeviceIo
    void MediaIoDeviceAdded(IDeviceIo* io, void* context, const char* deviceId, int deviceType, unsigned capabilities,
                            const char* deviceName, bool selected) override;
    void MediaIoDeviceRemoved(IDeviceIo* io, void* context, const char* deviceId) override;
    void MediaIoQueryDevicesResult(IDeviceIo* io, void* context) override;
    // URingtone
    void RingerIoRingtoneAdded(IRingerIo* io, void* context, const char* ident, const char* title,
                               bool selected) override;
    void RingerIoRingtoneRemoved(IRingerIo* io, void* context, const char* ident, const char* title) override;
    void RingerIoQueryRingtonesResult(IRingerIo* io, void* context) override;
    // URemoteServices: whether a remote client is there decides whether remote ringing may go
    // out; when it leaves, the device list is read again.
    void RemoteClientConnected() override;
    void RemoteClientDisconnected() override;
    // IAppHostedService
    IInstanceLog* ServiceLog() override { return this; }

private:
    void Stop();
    // Sends the message built by build to the sessions of io: the context's session alone when
    // one is given and single, else every one.
    template <class Build> void Send(IDeviceIo* io, void* context, bool single, Build build);

    IoMux* mux;
    IRinger* ringer;
    IRingerIo* ringerIo;
    IRingerIo* remoteRinger;
    std::string appName, appDomain, password;
    vstd::list<AppClientRingerSession> sessions;
    bool ringerIoInitialized, remoteClientConnected;
    MediaIoSettings* settings;
    bool stopping, ringerIoClosing;
    IWebserverPlugin* plugin;
};
