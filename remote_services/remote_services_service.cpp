#include "remote_services/remote_services_service.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/documents/documents_dir.h"
#include "remote_services/remote_services.h"
#include "sdk/common/log/debug.h"

namespace {

char* PathInDocuments(const char* name)
{
    return strdup((DocumentsDirectory() + "/" + name).c_str());
}

}  // namespace

RemoteServicesService::RemoteServicesService(IoMux* iomux, ISocketProvider* localProvider,
                                             IRemoteServicesExecutors* executors, ULauncherApi* launcher)
    : iomux(iomux), localProvider(localProvider), executors(executors), launcher(launcher),
      localPipe(PathInDocuments("windows")), citrixPipe(PathInDocuments("citrix")), otherPipe(nullptr),
      localInstance(nullptr), citrixInstance(nullptr)
{
}

RemoteServicesService::~RemoteServicesService()
{
    free(localPipe);
    free(citrixPipe);
    free(otherPipe);
}

RemoteServices* RemoteServicesService::CreateInstance()
{
    if (theDebug) theDebug->Printf("RemoteServicesService::CreateInstance %p,%p", (void*)localInstance, (void*)citrixInstance);
    if (!localInstance) return localInstance = new RemoteServices(this, false);
    return citrixInstance = new RemoteServices(this, true);
}

void RemoteServicesService::AppStopped(RemoteServices* instance)
{
    if (instance == localInstance) localInstance = nullptr;
    if (instance == citrixInstance) citrixInstance = nullptr;
    delete instance;
}
