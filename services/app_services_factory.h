#pragma once
// What the service host creates beside its own parts: the socket providers, the media settings
// record, the media service "medialib", the ringer service "ringer" and the remote-services
// service. The application's factory makes the real ones; tests hand the host doubles.
#include "sdk/common/log/instance_log.h"

class AppInstance;
class AppService;
class ClientSocketProviders;
class IoMux;
class URemoteServices;
class ISocketProvider;
class ULauncherApi;
struct AppServiceArgs;
struct AppStartArgs;
struct MediaIoSettings;

// What the host calls on a remote-services instance.
class IRemoteServices {
public:
    // The Citrix instance connects to its socket, or binds and listens; the local one does nothing.
    virtual void StartService() = 0;
    // Tells user at once when the remote client is connected already.
    virtual void SetRemoteServicesUser(URemoteServices* user) = 0;

protected:
    ~IRemoteServices() = default;
};

// A service the host owns and deletes.
class IAppHostedService {
public:
    virtual ~IAppHostedService() {}
    // The service's log, whose mask the trace flags set.
    virtual IInstanceLog* ServiceLog() = 0;
};

struct AppSocketProviders {
    ISocketProvider* udp;
    ISocketProvider* tcp;
    ISocketProvider* tls;
    ISocketProvider* uds;
};

class IAppServiceFactory {
public:
    virtual ~IAppServiceFactory() {}
    // The socket providers the host hands its services; the host deletes them after the services.
    virtual ClientSocketProviders* CreateSocketProviders() = 0;
    // The record with its defaults; the host deletes it last, through DeleteSettings.
    virtual MediaIoSettings* CreateSettings() = 0;
    virtual void DeleteSettings(MediaIoSettings* settings) = 0;
    // AppClientMedia (mux, no web-server plug-in provider, uds, udp, tcp, tls, start, settings);
    // null when the program has none (the ringer likewise).
    virtual IAppHostedService* CreateMediaService(IoMux* mux, const AppSocketProviders& providers, AppStartArgs* start,
                                                  MediaIoSettings* settings) = 0;
    // AppClientRinger (mux, no web-server plug-in provider, uds, start, settings).
    virtual IAppHostedService* CreateRingerService(IoMux* mux, const AppSocketProviders& providers, AppStartArgs* start,
                                                   MediaIoSettings* settings) = 0;
    // RemoteServicesService over the media service's AudioIo, VideoIo, media provider and DTLS
    // context and the ringer service's RingerIo, with no remote-server provider.
    virtual AppService* CreateRemoteServices(IoMux* mux, const AppSocketProviders& providers, IAppHostedService* media,
                                             IAppHostedService* ringer, AppServiceArgs* service, const char* windowsPath,
                                             const char* citrixPath, ULauncherApi* launcher) = 0;
    // The remote-services face of an instance of that service.
    virtual IRemoteServices* RemoteServicesOf(AppInstance* instance) = 0;
};
