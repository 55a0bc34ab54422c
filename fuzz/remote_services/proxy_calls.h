#pragma once
// The in-session host as the device proxies of the fuzz targets ask it about calls: each call
// user's callId, and the media id once the media proxy has one (-1 before); and a call's user,
// the media connection whose channel it is, which counts the closes reported to it.
#include <map>

#include "media_io/media_io_channel.h"
#include "remote_services/remote_services_if.h"

class FuzzCallUser final : public UMediaIoChannel {
public:
    void MediaIoRtpSend(const u8*, size_t, u32, int, bool) override {}
    void MediaIoCloseComplete(IMediaIoChannel*) override { closed++; }
    int closed = 0;
};

class FuzzCalls : public URemoteServicesMedia {
public:
    int GetCallId(const void* user) override { return calls.count(user) ? calls[user] : -1; }
    int GetMediaId(const void* user, int) override { return mediaIds.count(user) ? mediaIds[user] : -1; }
    void SetUMediaIoChannel(const void*, int, int) override {}
    void IMediaDeleted() override {}
    void UMediaDeleted() override {}
    UMediaIoChannel* GetUMediaIoChannel(int, int) override { return nullptr; }
    bool SetMediaIoChannel(IMediaIoChannel*, int, int) override { return false; }
    void CloseMediaIoChannel(IMediaIoChannel*, int, int) override {}
    void MediaIoChannelInitialized(IMediaIoChannel*, int, int) override {}

    std::map<const void*, int> calls, mediaIds;
};
