#pragma once
// The device proxies of the in-session role: each is the local service interface its users
// call (IAudioIo, IVideoIo, IRingerIo), whose calls become messages to the remote client, and
// the side through which the instance hands it the remote client's messages ("UAudioIo",
// "UVideoIo", "URingerIo") and presence. The instance owns them: it closes each with the
// service's Close (the instance is the UAudioIo, UVideoIo, URingerIo user) and deletes it on
// Close...Complete.
#include "audio/audioio/audio_io.h"
#include "audio/ringer/ringer_io.h"
#include "media_io/video_io_if.h"
#include "remote_services/remote_services_if.h"

class IRemoteServicesProxy : public IRemoteServicesConnection {
public:
    // The media proxy of user (RemoteCallUser) got its id: the user's channel that waited for
    // it is announced to the remote client. Audio and video only.
    virtual void SetUMediaIoChannel(const void* user, int id) {}
};

class IRemoteServicesIAudioIo : public IAudioIo, public IRemoteServicesProxy {};

// Also the sink of the local video service's sharing video, sent to the client as raw frames.
class IRemoteServicesIVideoIo : public IVideoIo, public IRemoteServicesProxy, public URemoteMediaAppSharing {};

class IRemoteServicesIRingerIo : public IRingerIo, public IRemoteServicesProxy {};
