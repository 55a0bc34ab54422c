// The tie between the device executors and the media executor of the same call.
#include "remote_services/remote_services.h"

IRemoteServicesUMedia* RemoteServices::FindMedia(int mediaType, int callId) const
{
    for (IRemoteServicesUMedia* m = media.first; m; m = m->next)
        if (m->MediaType() == mediaType && m->CallId() == callId) return m;
    return nullptr;
}

UMediaIoChannel* RemoteServices::GetUMediaIoChannel(int mediaType, int callId)
{
    IRemoteServicesUMedia* m = FindMedia(mediaType, callId);
    if (m) return m->ChannelUser();
    InstanceLogPrintf(this, remoteServicesLogFlag,
                      "RemoteServices(%p)::GetMediaId media interface not found! mediaType=%d callId=%d", (void*)this,
                      mediaType, callId);
    return nullptr;
}

void RemoteServices::SetMediaIoChannel(IMediaIoChannel* channel, int mediaType, int callId)
{
    IRemoteServicesUMedia* m = FindMedia(mediaType, callId);
    if (m) m->SetMediaIoChannel(channel);
    else
        InstanceLogPrintf(this, remoteServicesLogFlag,
                          "RemoteServices(%p)::SetMediaIoChannel failed, media not found mediaType=%d callId=%d",
                          (void*)this, mediaType, callId);
}

void RemoteServices::CloseMediaIoChannel(IMediaIoChannel* channel, int mediaType, int callId)
{
    IRemoteServicesUMedia* m = FindMedia(mediaType, callId);
    if (m) m->CloseMediaIoChannel(channel);
    else
        InstanceLogPrintf(this, remoteServicesLogFlag,
                          "RemoteServices(%p)::CloseMediaIoChannel failed, media not found mediaType=%d callId=%d",
                          (void*)this, mediaType, callId);
}

void RemoteServices::MediaIoChannelInitialized(IMediaIoChannel* channel, int mediaType, int callId)
{
    IRemoteServicesUMedia* m = FindMedia(mediaType, callId);
    if (m) m->MediaIoChannelInitialized(channel);
    else
        InstanceLogPrintf(
            this, remoteServicesLogFlag,
            "RemoteServices(%p)::MediaIoChannelInitialized failed, media not found mediaType=%d callId=%d",
            (void*)this, mediaType, callId);
}
