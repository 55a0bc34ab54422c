#include "remote_services/host/remote_services_executors.h"

#include "remote_services/executors/remote_services_uaudioio.h"
#include "remote_services/executors/remote_services_uringerio.h"
#include "remote_services/executors/remote_services_uvideoio.h"
#include "remote_services/proxies/remote_services_iaudioio.h"
#include "remote_services/proxies/remote_services_iringerio.h"
#include "remote_services/proxies/remote_services_ivideoio.h"

IRemoteServicesConnection* RemoteServicesExecutors::CreateUAudioIo(URemoteServicesMedia* owner, IInstanceLog* log)
{
    return audioIo ? new RemoteServicesUAudioIo(audioIo, owner, log) : nullptr;
}

IRemoteServicesConnection* RemoteServicesExecutors::CreateUVideoIo(URemoteServicesMedia* owner, IInstanceLog* log)
{
    return videoIo ? new RemoteServicesUVideoIo(videoIo, owner, log) : nullptr;
}

IRemoteServicesConnection* RemoteServicesExecutors::CreateURingerIo(URemoteServicesMedia*, IInstanceLog* log)
{
    return ringerIo ? new RemoteServicesURingerIo(ringerIo, log) : nullptr;
}

IRemoteServicesUMedia* RemoteServicesExecutors::CreateUMedia(URemoteServicesMedia* owner,
                                                             URemoteServicesConnection* connection, int id, int callId,
                                                             MediaType mediaType, IInstanceLog* log)
{
    if (!media.provider) return nullptr;
    return new RemoteServicesUMedia(media, owner, connection, id, callId, mediaType, log);
}

IRemoteServicesIAudioIo* RemoteServicesExecutors::CreateIAudioIo(IoMux* iomux, URemoteServicesMedia* owner,
                                                                 IInstanceLog* log)
{
    return audioIo ? new RemoteServicesIAudioIo(iomux, audioIo, owner, log) : nullptr;
}

IRemoteServicesIRingerIo* RemoteServicesExecutors::CreateIRingerIo(IoMux* iomux, IInstanceLog* log)
{
    return ringerIo ? new RemoteServicesIRingerIo(iomux, ringerIo, log) : nullptr;
}

IRemoteServicesIVideoIo* RemoteServicesExecutors::CreateIVideoIo(IoMux* iomux, URemoteServicesMedia* owner,
                                                                 IInstanceLog* log)
{
    return videoIo ? new RemoteServicesIVideoIo(iomux, videoIo, owner, log) : nullptr;
}
