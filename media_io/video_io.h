#pragma once
// The video device service as the media service, its sessions and its connections use it: the
// service (IVideoIo), its owner's callback (UVideoIo) and its coded channel (IVideoIoChannel).
#include "media_io/device_io.h"
#include "media_io/media_io_channel.h"

class UAppSharingIo;

class UVideoIo {
public:
    // The service has closed; the owner may delete it.
    virtual void CloseVideoIoComplete() = 0;

protected:
    ~UVideoIo() = default;
};

class IVideoIoChannel : public IMediaIoChannel {
public:
    virtual void Initialize(const void* context, const char* channelId, int coder, int connType,
                            bool remoteServices) = 0;
};

class IVideoIo : public IDeviceIo {
public:
    virtual ~IVideoIo() {}
    virtual IVideoIoChannel* CreateChannel(UMediaIoChannel* user) = 0;
    virtual void Initialize(UVideoIo* user, UDeviceIo* deviceIoUser, UAppSharingIo* appSharingUser) = 0;
    // The started camera's id; null when nothing started.
    virtual const char* StartVideoDevice(const void* context, void* reportContext, const char* deviceId, int width,
                                         int height, int deviceMode) = 0;
    virtual void StartLocalVideoEncoder(const void* context, const char* channelId, int coder, bool preview) = 0;
    virtual void StartRemoteVideoEncoder(const void* context, const char* channelId, int coder) = 0;
    virtual void StopLocalVideoEncoder(const void* context, const char* channelId, int coder) = 0;
    // UVideoIo::CloseVideoIoComplete follows.
    virtual void Close() = 0;
};
