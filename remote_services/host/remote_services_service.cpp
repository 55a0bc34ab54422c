#include "remote_services/host/remote_services_service.h"

#include <cstdlib>

#include "remote_services/host/remote_services.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/text/str_dup.h"

RemoteServicesService::RemoteServicesService(IoMux* iomux, ISocketProvider* localProvider, AppServiceArgs* args,
                                             IRemoteServicesExecutors* executors, ULauncherApi* launcher,
                                             const char* windowsPath, const char* citrixPath)
    : AppService(iomux, localProvider, args), iomux(iomux), localProvider(localProvider), executors(executors),
      launcher(launcher), localPipe(str_dup(windowsPath)), citrixPipe(str_dup(citrixPath)), otherPipe(nullptr),
      localInstance(nullptr), citrixInstance(nullptr)
{
}

RemoteServicesService::~RemoteServicesService()
{
    free(localPipe);
    free(citrixPipe);
    free(otherPipe);
}

AppInstance* RemoteServicesService::CreateInstance(AppStartArgs* args)
{
    if (theDebug) theDebug->Printf("RemoteServicesService::CreateInstance %p,%p", (void*)localInstance, (void*)citrixInstance);
    if (!localInstance) return localInstance = new RemoteServices(this, args, false);
    return citrixInstance = new RemoteServices(this, args, true);
}

void RemoteServicesService::InstanceGone(RemoteServices* instance)
{
    if (instance == localInstance) localInstance = nullptr;
    if (instance == citrixInstance) citrixInstance = nullptr;
}
