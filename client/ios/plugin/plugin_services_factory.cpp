#include "client/ios/plugin/plugin_services_factory.h"

#include <cstdlib>

#include "client/ios/plugin/ios_media_parts.h"
#include "media/session/media_provider.h"
#include "media_io/media_io_settings.h"
#include "remote_services/host/remote_services.h"
#include "remote_services/host/remote_services_executors.h"
#include "remote_services/host/remote_services_service.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/socket/client/client_socket_providers.h"
#include "services/media/app_client_media.h"
#include "services/ringer/app_client_ringer.h"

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
    IAudioIo* AudioIo() { return media->AudioIo(); }
    IVideoIo* VideoIo() { return media->GetVideoIo(); }

private:
    IosMediaParts parts;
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

PluginServicesFactory::PluginServicesFactory() = default;

PluginServicesFactory::~PluginServicesFactory() = default;

ClientSocketProviders* PluginServicesFactory::CreateSocketProviders()
{
    return new ClientSocketProviders();
}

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
                                                        IAppHostedService* media, IAppHostedService* ringerService,
                                                        AppServiceArgs* service, const char* windowsPath,
                                                        const char* citrixPath, ULauncherApi* launcher)
{
    // The remote client's media sessions are the application's own, each on DTLS-SRTP with the
    // one certificate made here: a bare context would make every session generate a key of its
    // own, which takes about a second of each call's set-up.
    mediaProvider.reset(IosMediaParts().CreateMediaProvider());
    ISSLProvider* ssl = GetSSLProvider();
    dtlsSrtp.reset(ssl->CreateSSLSocketContext(nullptr));
    dtlsSrtp->SetDTLS(true);
    size_t length = 0;
    byte* certificate = ssl->CreateCertificate(nullptr, &length, 0);
    if (certificate && length) {
        dtlsSrtp->SetServerCertificate(certificate, length, nullptr);
        dtlsSrtp->SetClientCertificate(certificate, length, nullptr);
    }
    free(certificate);
    RemoteMediaResources resources = {mux, providers.tcp, providers.tls, providers.udp, mediaProvider.get(),
                                      dtlsSrtp.get()};
    IAudioIo* audioIo = media ? static_cast<HostedMedia*>(media)->AudioIo() : nullptr;
    IRingerIo* ringerIo = ringerService ? AppClientRinger::RingerIoOf(ringerService) : nullptr;
    IVideoIo* videoIo = media ? static_cast<HostedMedia*>(media)->VideoIo() : nullptr;
    executors = std::make_unique<RemoteServicesExecutors>(resources, audioIo, ringerIo, videoIo);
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
