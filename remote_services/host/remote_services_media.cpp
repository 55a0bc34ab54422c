// The tie between the device executors and the media executor of the same call.
#include "remote_services/host/remote_services.h"

IRemoteServicesUMedia* RemoteServices::FindMedia(MediaType mediaType, int callId) const
{
    for (IRemoteServicesUMedia* m = media.first; m; m = m->next)
        if (m->Type() == mediaType && m->CallId() == callId) return m;
    return nullptr;
}

// The executor that holds channel, whatever its media type has become since; else the one of
// mediaType and callId.
IRemoteServicesUMedia* RemoteServices::FindChannelHolder(const IMediaIoChannel* channel, MediaType mediaType,
                                                        int callId) const
{
    for (IRemoteServicesUMedia* m = media.first; m; m = m->next)
        if (m->HoldsChannel(channel)) return m;
    return FindMedia(mediaType, callId);
}

UMediaIoChannel* RemoteServices::GetUMediaIoChannel(int mediaType, int callId)
{
    IRemoteServicesUMedia* m = FindMedia(ToMediaType(mediaType), callId);
    if (m) return m->ChannelUser();
    InstanceLogPrintf(this, remoteServicesLogFlag,
                      "RemoteServices(%p)::GetMediaId media interface not found! mediaType=%d callId=%d", (void*)this,
                      mediaType, callId);
    return nullptr;
}

bool RemoteServices::SetMediaIoChannel(IMediaIoChannel* channel, int mediaType, int callId)
{
    IRemoteServicesUMedia* m = FindMedia(ToMediaType(mediaType), callId);
    if (m) return m->SetMediaIoChannel(channel, mediaType);
    InstanceLogPrintf(this, remoteServicesLogFlag,
                      "RemoteServices(%p)::SetMediaIoChannel failed, media not found mediaType=%d callId=%d",
                      (void*)this, mediaType, callId);
    return false;
}

void RemoteServices::CloseMediaIoChannel(IMediaIoChannel* channel, int mediaType, int callId)
{
    IRemoteServicesUMedia* m = FindChannelHolder(channel, ToMediaType(mediaType), callId);
    if (m) m->CloseMediaIoChannel(channel);
    else
        InstanceLogPrintf(this, remoteServicesLogFlag,
                          "RemoteServices(%p)::CloseMediaIoChannel failed, media not found mediaType=%d callId=%d",
                          (void*)this, mediaType, callId);
}

void RemoteServices::MediaIoChannelInitialized(IMediaIoChannel* channel, int mediaType, int callId)
{
    IRemoteServicesUMedia* m = FindChannelHolder(channel, ToMediaType(mediaType), callId);
    if (m) m->MediaIoChannelInitialized(channel);
    else
        InstanceLogPrintf(
            this, remoteServicesLogFlag,
            "RemoteServices(%p)::MediaIoChannelInitialized failed, media not found mediaType=%d callId=%d",
            (void*)this, mediaType, callId);
}
