#pragma once
// What the remote-services host deals with besides its sockets: the executors that carry out the
// remote client's calls on local media, audio, video and ringer (built on those services), the
// users of an instance (the service host), and the launcher that quits the application.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/loop/vstd_list.h"

class IInstanceLog;
class IMediaIoChannel;
class UMediaIoChannel;
class json_io;

// The lines of the remote-services link.
constexpr u64 remoteServicesLogFlag = 0x800000;

// Where an executor's frames go: a relay connection, or the instance itself.
class URemoteServicesConnection {
public:
    // One whole frame; the buffer may be reused on return.
    virtual void Send(const void* frame, size_t len) = 0;

protected:
    ~URemoteServicesConnection() = default;
};

// An executor: receives the messages of its interface and follows the relay's presence.
class IRemoteServicesConnection {
public:
    virtual ~IRemoteServicesConnection() {}
    virtual void Message(const char* mt, json_io* msg, u16 base) = 0;
    // Null while there is no relay connection.
    virtual void RemoteServerConnected(URemoteServicesConnection* connection) = 0;
    // Drops the connection and closes the executor's local objects.
    virtual void RemoteServerDisconnected() = 0;
};

// The executor of one media session of the remote client ("IMedia" messages of one id and callId).
class IRemoteServicesUMedia : public IRemoteServicesConnection, public vstd::listElement<IRemoteServicesUMedia> {
public:
    virtual int Id() const = 0;
    virtual int CallId() const = 0;
    virtual int MediaType() const = 0;
    // The call ended: it deletes itself once nothing of it is left open.
    virtual void Delete() = 0;
    // One encoded video frame of the client, sent through the session's local media.
    virtual void MediaIoRtpSend(const byte* data, size_t len, u32 timestamp, bool flag, bool marker) = 0;
    // The tie to the local audio or video channel of the same call, which the device executor
    // creates with ChannelUser() as its user and then hands over: the media executor owns it
    // from SetMediaIoChannel on and deletes it once its close has completed.
    virtual UMediaIoChannel* ChannelUser() = 0;
    virtual void SetMediaIoChannel(IMediaIoChannel* channel) = 0;
    virtual void CloseMediaIoChannel(IMediaIoChannel* channel) = 0;
    // Received RTP reaches the channel from here on.
    virtual void MediaIoChannelInitialized(IMediaIoChannel* channel) = 0;
};

// What an executor asks of its instance.
class URemoteServicesMedia {
public:
    // From the destructor of a media executor.
    virtual void UMediaDeleted() = 0;
    // The media executor of mediaType (0 audio, 1 video) and callId as a channel user; null
    // when there is none.
    virtual UMediaIoChannel* GetUMediaIoChannel(int mediaType, int callId) = 0;
    // Passed to the media executor of mediaType and callId; logged and dropped when none exists.
    virtual void SetMediaIoChannel(IMediaIoChannel* channel, int mediaType, int callId) = 0;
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
                                                int id, int callId, int mediaType, IInstanceLog* log) = 0;
};

// A user of an instance (the service host).
class URemoteServices {
public:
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
