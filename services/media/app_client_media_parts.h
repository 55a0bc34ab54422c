#pragma once
// The parts the media service makes of other subsystems (IAppClientMediaParts). The program's
// parts make the video and sharing services; tests hand doubles.
#include "media_io/app_sharing_io_if.h"
#include "media_io/video_io_if.h"

class IAudioIo;
class IAudioPhone;
class IInstanceLog;
class IMediaProvider;
class IoMux;
class ISocketProvider;
struct MediaIoSettings;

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

// The program's parts: the call audio device, the audio service, the video and sharing services
// with their channels and the transport's media provider.
class AppClientMediaParts : public IAppClientMediaParts {
public:
    IAudioPhone* CreateAudioPhone(IoMux* mux, IInstanceLog* log, int frameSamples8k, ISocketProvider* tcp) override;
    IAudioIo* CreateAudioIo(IoMux* mux, IAudioPhone* phone, int frameSamples8k, MediaIoSettings* settings) override;
    IMediaProvider* CreateMediaProvider() override;
    IVideoIo* CreateVideoIo(IoMux* mux, IInstanceLog* log, MediaIoSettings* settings) override;
    IAppSharingIo* CreateAppSharingIo(IoMux* mux, IInstanceLog* log, MediaIoSettings* settings) override;
    IVideoIoChannel* CreateVideoChannel(IoMux* mux, IVideoIo* io, UMediaIoChannel* user, IInstanceLog* log) override;
    IAppSharingIoChannel* CreateAppSharingChannel(IoMux* mux, IAppSharingIo* io, UMediaIoChannel* user, IInstanceLog* log,
                                                  const char* dn, MediaIoSettings* settings) override;
};
