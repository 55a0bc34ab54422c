#pragma once
// The video and application-sharing device services as the media service, its sessions and its
// connections use them, and the parts the media service makes of other subsystems
// (IAppClientMediaParts). This build has no video or sharing service: the parts of the program
// make none, and tests hand doubles.
#include "audio/device_io.h"
#include "audio/media_io_channel.h"

class IAudioIo;
class IAudioPhone;
class IInstanceLog;
class IMediaProvider;
class IoMux;
class ISocketProvider;
struct MediaIoSettings;

class UVideoIo {
public:
    // The service has closed; the owner may delete it.
    virtual void CloseVideoIoComplete() = 0;

protected:
    ~UVideoIo() = default;
};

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

class IVideoIoChannel : public IMediaIoChannel {
public:
    virtual void Initialize(const void* context, const char* channelId, int coder, int connType,
                            bool remoteServices) = 0;
};

class IAppSharingIoChannel : public IMediaIoChannel {
public:
    virtual void Initialize(const void* context, const char* channelId, int coder) = 0;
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

// What the media service makes of other subsystems; the program's parts (AppClientMediaParts)
// or a test's doubles. Every object made is owned by the caller.
class IAppClientMediaParts {
public:
    virtual ~IAppClientMediaParts() {}
    virtual IAudioPhone* CreateAudioPhone(IoMux* mux, IInstanceLog* log, int frameSamples8k, ISocketProvider* tcp) = 0;
    virtual IAudioIo* CreateAudioIo(IoMux* mux, IAudioPhone* phone, int frameSamples8k, MediaIoSettings* settings) = 0;
    // Null: no media channels can be made.
    virtual IMediaProvider* CreateMediaProvider() = 0;
    virtual IVideoIo* CreateVideoIo(IoMux* mux, IInstanceLog* log, MediaIoSettings* settings) = 0;
    virtual IAppSharingIo* CreateAppSharingIo(IoMux* mux, IInstanceLog* log, MediaIoSettings* settings) = 0;
    virtual IVideoIoChannel* CreateVideoChannel(IoMux* mux, IVideoIo* io, UMediaIoChannel* user,
                                                IInstanceLog* log) = 0;
    virtual IAppSharingIoChannel* CreateAppSharingChannel(IoMux* mux, IAppSharingIo* io, UMediaIoChannel* user,
                                                          IInstanceLog* log, const char* dn,
                                                          MediaIoSettings* settings) = 0;
};

// The program's parts: the call audio device, the audio service and the transport's media
// provider; no video or sharing service yet.
class AppClientMediaParts : public IAppClientMediaParts {
public:
    IAudioPhone* CreateAudioPhone(IoMux* mux, IInstanceLog* log, int frameSamples8k, ISocketProvider* tcp) override;
    IAudioIo* CreateAudioIo(IoMux* mux, IAudioPhone* phone, int frameSamples8k, MediaIoSettings* settings) override;
    IMediaProvider* CreateMediaProvider() override;
    IVideoIo* CreateVideoIo(IoMux*, IInstanceLog*, MediaIoSettings*) override { return nullptr; }
    IAppSharingIo* CreateAppSharingIo(IoMux*, IInstanceLog*, MediaIoSettings*) override { return nullptr; }
    IVideoIoChannel* CreateVideoChannel(IoMux*, IVideoIo*, UMediaIoChannel*, IInstanceLog*) override { return nullptr; }
    IAppSharingIoChannel* CreateAppSharingChannel(IoMux*, IAppSharingIo*, UMediaIoChannel*, IInstanceLog*,
                                                  const char*, MediaIoSettings*) override
    {
        return nullptr;
    }
};
