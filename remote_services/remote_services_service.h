#pragma once
// The remote-services service of the service host: makes its two instances, the local one
// ("windows") and the Citrix one ("citrix"), both paths in the Documents directory, and ends an
// instance that has stopped.
#include "sdk/common/socket/socket.h"

class IoMux;
class IRemoteServicesExecutors;
class RemoteServices;
class ULauncherApi;

class RemoteServicesService {
public:
    // localProvider: Unix-domain sockets. The paths are taken from the Documents directory now.
    RemoteServicesService(IoMux* iomux, ISocketProvider* localProvider, IRemoteServicesExecutors* executors,
                          ULauncherApi* launcher);
    ~RemoteServicesService();
    RemoteServicesService(const RemoteServicesService&) = delete;
    RemoteServicesService& operator=(const RemoteServicesService&) = delete;

    // The first call makes the local instance, every later one the Citrix instance.
    RemoteServices* CreateInstance();
    // Called once by an instance that has stopped: it is deleted.
    void AppStopped(RemoteServices* instance);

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
