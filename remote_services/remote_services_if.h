#pragma once
// What the remote-services host deals with besides its sockets: the executors that carry out the
// remote client's calls on local media, audio, video and ringer (built on those services), the
// users of an instance (the service host), and the launcher that quits the application.
#include <cstddef>

#include "media/media_type.h"
#include "remote_services/messages/remote_connection.h"
#include "sdk/common/base/types.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/vstd_list.h"

class IInstanceLog;
class IMediaIoChannel;
class IRemoteServicesIAudioIo;
class IRemoteServicesIRingerIo;
class IRemoteServicesIVideoIo;
class IoMux;
class UMediaIoChannel;
class json_io;

// The lines of the remote-services link.
constexpr u64 remoteServicesLogFlag = LOG_FLAG_REMOTE_SERVICES;

// The largest piece of a frame the remote client takes until it tells its own ("MTU").
constexpr int remoteDefaultPieceSize = 1500;

// An executor or a proxy: receives the messages of its interface. An executor follows the
// relay's presence, a proxy (the in-session role) that of the remote client; each ignores the
// other side's calls.
class IRemoteServicesConnection {
public:
    virtual ~IRemoteServicesConnection() {}
    virtual void Message(const char* mt, json_io* msg, u16 base) = 0;
    // Null while there is no relay connection.
    virtual void RemoteServerConnected(URemoteServicesConnection* connection) {}
    // Drops the connection and closes the executor's local objects.
    virtual void RemoteServerDisconnected() {}
    // A proxy's messages go to connection from here on (the instance towards its remote server).
    virtual void RemoteClientConnected(URemoteServicesConnection* connection) {}
    // Nothing is sent until the client is back; nothing is queued meanwhile.
    virtual void RemoteClientDisconnected() {}
    // The largest piece the remote client accepts.
    virtual void RemoteClientMtu(int mtu) {}
};

// The identity of a call's owner: one object is the signalling user of the call
// (ISignalingRemote), the UMedia user of its media and the channel user of its audio and video,
// so it is compared as its complete object.
template <class T> const void* RemoteCallUser(const T* user)
{
    return user ? dynamic_cast<const void*>(user) : nullptr;
}

// The calls of the in-session role: each announced to the remote client with its own callId.
class ISignalingRemote {
public:
    // user: RemoteCallUser of the call's owner.
    virtual void CreateCall(const void* user) = 0;
    virtual void DeleteCall(const void* user) = 0;

protected:
    ~ISignalingRemote() = default;
};

// The executor of one media session of the remote client ("IMedia" messages of one id and callId).
class IRemoteServicesUMedia : public IRemoteServicesConnection, public vstd::listElement<IRemoteServicesUMedia> {
public:
    virtual int Id() const = 0;
    virtual int CallId() const = 0;
    virtual MediaType Type() const = 0;
    // The call ended: it deletes itself once nothing of it is left open.
    virtual void Delete() = 0;
    // One encoded video frame of the client, sent through the session's local media.
    virtual void MediaIoRtpSend(const byte* data, size_t len, u32 timestamp, bool flag, bool marker) = 0;
    // The tie to the local audio or video channel of the same call, which the device executor
    // creates with ChannelUser() as its user and then hands over: the media executor owns it
    // from SetMediaIoChannel on and deletes it once its close has completed.
    virtual UMediaIoChannel* ChannelUser() = 0;
    // channelType: 0 an audio channel (its close completes at once), else video. False (the
    // channel still the caller's) while the executor holds another one.
    virtual bool SetMediaIoChannel(IMediaIoChannel* channel, int channelType) = 0;
    // Whether channel is the one this executor holds (its media type may have changed since).
    virtual bool HoldsChannel(const IMediaIoChannel* channel) const = 0;
    virtual void CloseMediaIoChannel(IMediaIoChannel* channel) = 0;
    // Received RTP reaches the channel from here on.
    virtual void MediaIoChannelInitialized(IMediaIoChannel* channel) = 0;
};

// What an executor or a proxy asks of its instance.
class URemoteServicesMedia {
public:
    // Proxy side. The callId of user's call (user as RemoteCallUser), -1 when it has none.
    virtual int GetCallId(const void* user) = 0;
    // The id of user's media proxy of mediaType, -1 when none.
    virtual int GetMediaId(const void* user, int mediaType) = 0;
    // user's media proxy of mediaType has been initialised with id: the audio (0) or video (1)
    // proxy announces the user's channel that waited for the id.
    virtual void SetUMediaIoChannel(const void* user, int mediaType, int id) = 0;
    // From the destructor of a media proxy.
    virtual void IMediaDeleted() = 0;

    // Executor side.
    // From the destructor of a media executor.
    virtual void UMediaDeleted() = 0;
    // The media executor of mediaType (0 audio, 1 video) and callId as a channel user; null
    // when there is none.
    virtual UMediaIoChannel* GetUMediaIoChannel(int mediaType, int callId) = 0;
    // Passed to the media executor of mediaType and callId; false (logged) when none exists or
    // it refuses the channel, which is then still the caller's. Close and Initialized go to the
    // executor that holds the channel, whatever its media type has become.
    virtual bool SetMediaIoChannel(IMediaIoChannel* channel, int mediaType, int callId) = 0;
    virtual void CloseMediaIoChannel(IMediaIoChannel* channel, int mediaType, int callId) = 0;
    virtual void MediaIoChannelInitialized(IMediaIoChannel* channel, int mediaType, int callId) = 0;

protected:
    ~URemoteServicesMedia() = default;
};

// Makes the executors of an instance, each over the local service it drives. The instance owns
// what it gets; a media executor deletes itself (see Delete).
class IRemoteServicesExecutors {
public:
    virtual ~IRemoteServicesExecutors() {}
    virtual IRemoteServicesConnection* CreateUAudioIo(URemoteServicesMedia* owner, IInstanceLog* log) = 0;
    virtual IRemoteServicesConnection* CreateUVideoIo(URemoteServicesMedia* owner, IInstanceLog* log) = 0;
    virtual IRemoteServicesConnection* CreateURingerIo(URemoteServicesMedia* owner, IInstanceLog* log) = 0;
    virtual IRemoteServicesUMedia* CreateUMedia(URemoteServicesMedia* owner, URemoteServicesConnection* connection,
                                                int id, int callId, MediaType mediaType, IInstanceLog* log) = 0;
    // The device proxies of the in-session role (remote_services_proxy_if.h) over the local
    // services they mirror; null where none is made.
    virtual IRemoteServicesIAudioIo* CreateIAudioIo(IoMux* iomux, URemoteServicesMedia* owner, IInstanceLog* log)
    {
        return nullptr;
    }
    virtual IRemoteServicesIRingerIo* CreateIRingerIo(IoMux* iomux, IInstanceLog* log) { return nullptr; }
    virtual IRemoteServicesIVideoIo* CreateIVideoIo(IoMux* iomux, URemoteServicesMedia* owner, IInstanceLog* log)
    {
        return nullptr;
    }
};

// A user of an instance (the service host).
class URemoteServices {
public:
    // The remote client of the in-session role.
    virtual void RemoteClientConnected() {}
    virtual void RemoteClientDisconnected() {}
    virtual void RemoteServerConnected() {}
    virtual void RemoteServerDisconnected() {}
    // "UserOptions" of the session: {"mt":"UserOptions","pbx":...,"logFlags":{"value":hex}}.
    virtual void Message(const char* mt, json_io* msg, u16 base) {}

protected:
    ~URemoteServices() = default;
};

class ULauncherApi {
public:
    // Asks the application to quit.
    virtual void Shutdown() = 0;

protected:
    ~ULauncherApi() = default;
};
