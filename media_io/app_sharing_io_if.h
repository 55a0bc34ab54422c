#pragma once
// The application-sharing device service as the media service, its sessions and its connections
// use it: the service (IAppSharingIo), its users' callbacks (UAppSharingIo) and its coded
// channel (IAppSharingIoChannel).
#include <cstddef>

#include "media_io/device_io.h"
#include "media_io/media_io_channel.h"

class UAppSharingIo {
public:
    virtual void AddAppSharingApplication(unsigned id, const char* name, const char* description, const char* hwId,
                                          const char* icon, const char* thumbnail, bool isDesktop) {}
    virtual void RemoveAppSharingApplication(unsigned id) {}
    virtual void UpdateAppSharingApplication(unsigned id, const char* name, const char* description,
                                             const char* hwId, const char* icon, const char* thumbnail) {}
    virtual void CloseAppSharingIoComplete() {}
    // Sharing data for the container of the session context (of that type and local flag).
    virtual void MediaIoAppSharingContainerSend(const void* data, size_t length, unsigned flags, void* context,
                                                bool local, int type) {}
    virtual void RequestAppSharingControl(unsigned userId) {}

protected:
    ~UAppSharingIo() = default;
};

class IAppSharingIoChannel : public IMediaIoChannel {
public:
    virtual void Initialize(const void* context, const char* channelId, int coder) = 0;
};

class IAppSharingIo : public IDeviceIo {
public:
    virtual ~IAppSharingIo() {}
    virtual void Initialize(UAppSharingIo* user, UDeviceIo* deviceUser) = 0;
    // UAppSharingIo::CloseAppSharingIoComplete follows.
    virtual void Close() = 0;
    // A viewer session receives the sharing data of the channel with that id.
    virtual void AddRemoteContainer(void* sharingSession, void* viewerSession, const char* channelId, int type) = 0;
    virtual void RemoveRemoteContainer(void* viewerSession, int type) = 0;
    // A sharing message that came over the websocket instead of the data channel.
    virtual void SignalingMessage(void* context, const void* data, size_t length) = 0;
};
