#include "client/ios/plugin/plugin_services_factory.h"

#include "client/ios/plugin/logging_executors.h"
#include "remote_services/remote_services.h"
#include "remote_services/remote_services_service.h"
#include "services/ringer/app_client_ringer.h"
#include "services/settings/media_io_settings.h"

namespace {

// The host owns its services through this face; the ringer service is the ringer's log too.
class HostedRinger : public IAppHostedService {
public:
    explicit HostedRinger(AppClientRinger* ringer) : ringer(ringer) {}
    ~HostedRinger() override { delete ringer; }
    IInstanceLog* ServiceLog() override { return ringer; }

private:
    AppClientRinger* ringer;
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

IAppHostedService* PluginServicesFactory::CreateMediaService(IoMux*, const AppSocketProviders&, AppStartArgs*,
                                                             MediaIoSettings*)
{
    return nullptr;
}

IAppHostedService* PluginServicesFactory::CreateRingerService(IoMux* mux, const AppSocketProviders&, AppStartArgs* start,
                                                              MediaIoSettings* settings)
{
    return new HostedRinger(new AppClientRinger(mux, start, settings));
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
    return faces.back().get();
}
