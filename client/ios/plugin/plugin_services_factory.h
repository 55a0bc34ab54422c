#pragma once
// The services of hublioPlugin's service host: the media settings, the media service, the ringer
// service and the remote-services service with its two instances, whose executors carry out the
// remote client's calls on the media sessions, the media service's AudioIo and VideoIo and the
// ringer service's RingerIo.
#include <memory>
#include <vector>

#include "remote_services/remote_services_if.h"
#include "services/app_services_factory.h"

class AppClientRinger;
class IMediaProvider;
class ISSLSocketContext;
class RemoteServicesFace;

class PluginServicesFactory : public IAppServiceFactory {
public:
    PluginServicesFactory();
    ~PluginServicesFactory() override;

    ClientSocketProviders* CreateSocketProviders() override;
    MediaIoSettings* CreateSettings() override;
    void DeleteSettings(MediaIoSettings* settings) override;
    IAppHostedService* CreateMediaService(IoMux* mux, const AppSocketProviders& providers, AppStartArgs* start,
                                          MediaIoSettings* settings) override;
    IAppHostedService* CreateRingerService(IoMux* mux, const AppSocketProviders& providers, AppStartArgs* start,
                                           MediaIoSettings* settings) override;
    AppService* CreateRemoteServices(IoMux* mux, const AppSocketProviders& providers, IAppHostedService* media,
                                     IAppHostedService* ringer, AppServiceArgs* service, const char* windowsPath,
                                     const char* citrixPath, ULauncherApi* launcher) override;
    IRemoteServices* RemoteServicesOf(AppInstance* instance) override;

private:
    std::unique_ptr<IMediaProvider> mediaProvider;
    std::unique_ptr<ISSLSocketContext> dtlsSrtp;
    std::unique_ptr<IRemoteServicesExecutors> executors;
    AppClientRinger* ringer = nullptr;  // owned by the host
    std::vector<std::unique_ptr<RemoteServicesFace>> faces;  // one per instance
};
