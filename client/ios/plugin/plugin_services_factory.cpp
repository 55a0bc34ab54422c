#include "client/ios/plugin/plugin_services_factory.h"

#include "client/ios/plugin/logging_executors.h"
#include "remote_services/remote_services.h"
#include "remote_services/remote_services_service.h"
#include "services/media/app_client_media.h"
#include "services/ringer/app_client_ringer.h"
#include "services/settings/media_io_settings.h"

namespace {

// The host owns the media service through this face; the parts it was made with live as long.
class HostedMedia : public IAppHostedService {
public:
    HostedMedia(IoMux* mux, const AppSocketProviders& p, AppStartArgs* start, MediaIoSettings* settings)
        : media(new AppClientMedia(mux, nullptr, {p.uds, p.udp, p.tcp, p.tls}, start, settings, &parts))
    {
    }
    ~HostedMedia() override { delete media; }
    IInstanceLog* ServiceLog() override { return media; }

private:
    AppClientMediaParts parts;
    AppClientMedia* media;
};

}  // namespace

class RemoteServicesFace final : public IRemoteServices {
public:
    explicit RemoteServicesFace(RemoteServices* instance) : instance(instance) {}
    void StartService() override { instance->StartService(); }
    void SetRemoteServicesUser(URemoteServices* user) override { instance->SetRemoteServicesUser(user); }

    RemoteServices* instance;
};

PluginServicesFactory::PluginServicesFactory() : executors(new LoggingExecutors()) {}

PluginServicesFactory::~PluginServicesFactory() = default;

MediaIoSettings* PluginServicesFactory::CreateSettings()
{
    return new MediaIoSettings();
}

void PluginServicesFactory::DeleteSettings(MediaIoSettings* settings)
{
    delete settings;
}

IAppHostedService* PluginServicesFactory::CreateMediaService(IoMux* mux, const AppSocketProviders& providers,
                                                             AppStartArgs* start, MediaIoSettings* settings)
{
    return new HostedMedia(mux, providers, start, settings);
}

IAppHostedService* PluginServicesFactory::CreateRingerService(IoMux* mux, const AppSocketProviders& providers,
                                                              AppStartArgs* start,
                                                              MediaIoSettings* settings)
{
    IAppHostedService* service = AppClientRinger::CreateService(mux, providers, start, settings);
    ringer = static_cast<AppClientRinger*>(service);
    return service;
}

AppService* PluginServicesFactory::CreateRemoteServices(IoMux* mux, const AppSocketProviders& providers,
                                                        IAppHostedService*, IAppHostedService*, AppServiceArgs* service,
                                                        const char* windowsPath, const char* citrixPath,
                                                        ULauncherApi* launcher)
{
    return new RemoteServicesService(mux, providers.uds, service, executors.get(), launcher, windowsPath, citrixPath);
}

IRemoteServices* PluginServicesFactory::RemoteServicesOf(AppInstance* instance)
{
    RemoteServices* remote = dynamic_cast<RemoteServices*>(instance);
    if (!remote) return nullptr;
    for (const std::unique_ptr<RemoteServicesFace>& f : faces)
        if (f->instance == remote) return f.get();
    faces.push_back(std::make_unique<RemoteServicesFace>(remote));
    // The ringer follows the remote client too: remote ringing only while one is there.
    if (ringer) remote->SetRemoteServicesUser(ringer);
    return faces.back().get();
}
