#include "remote_services/proxies/remote_media_mirror.h"

RemoteMediaDevice* RemoteFindDevice(const vstd::list<RemoteMediaDevice>& devices, const char* deviceId)
{
    if (!deviceId) return nullptr;
    for (RemoteMediaDevice* d = devices.first; d; d = d->next)
        if (d->deviceId == deviceId) return d;
    return nullptr;
}

RemoteMediaTone* RemoteFindTone(const vstd::list<RemoteMediaTone>& tones, unsigned kind, const char* ident)
{
    if (!ident) return nullptr;
    for (RemoteMediaTone* t = tones.first; t; t = t->next)
        if (t->kind == kind && t->ident == ident) return t;
    return nullptr;
}
