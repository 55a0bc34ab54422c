#pragma once
// The remote-services service of the service host: makes its two instances, the local one
// ("windows") and the Citrix one ("citrix"), each on its socket path, and ends an instance that
// has stopped (AppService::AppStopped).
#include "sdk/common/app_platform/app_service.h"

class IRemoteServicesExecutors;
class RemoteServices;
class ULauncherApi;

class RemoteServicesService : public AppService {
public:
    // localProvider: Unix-domain sockets, for the platform link and the instances. The paths are
    // copied.
    RemoteServicesService(IoMux* iomux, ISocketProvider* localProvider, AppServiceArgs* args,
                          IRemoteServicesExecutors* executors, ULauncherApi* launcher, const char* windowsPath,
                          const char* citrixPath);
    ~RemoteServicesService() override;
    RemoteServicesService(const RemoteServicesService&) = delete;
    RemoteServicesService& operator=(const RemoteServicesService&) = delete;

    // No app is announced to a platform.
    void GetApps(vstd::list<AppServiceApp>* apps) override {}
    // The first instance is the local one, every later one the Citrix instance.
    AppInstance* CreateInstance(AppStartArgs* args) override;
    // From the destructor of an instance.
    void InstanceGone(RemoteServices* instance);

    IoMux* iomux;
    ISocketProvider* localProvider;
    IRemoteServicesExecutors* executors;
    ULauncherApi* launcher;
    char* localPipe;
    char* citrixPipe;
    char* otherPipe;  // never set
    RemoteServices* localInstance;
    RemoteServices* citrixInstance;
};
