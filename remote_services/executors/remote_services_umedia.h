#pragma once
// The media executor: one media (id, callId) of the remote client carried out on a local IMedia
// from the application's media provider. It executes the "IMedia" messages on its current
// media, reports every UMedia callback back as a "UMedia" message, and is the user of the local
// audio or video channel of the same call, so RTP moves between that channel and the local
// media and never crosses the link.
//
// A further "CreateMedia" starts a new media while the previous ones may still be closing; it
// deletes itself once the call is deleted (or the relay is gone) and no media or channel of it
// is left.
#include "media/media.h"
#include "media_io/media_io_channel.h"
#include "remote_services/remote_services_if.h"

class ISocketContext;
class RemoteMessage;
class ISocketProvider;

// What a media executor is given besides its addressing.
struct RemoteMediaResources {
    IoMux* iomux;
    ISocketProvider* tcp;
    ISocketProvider* tls;
    ISocketProvider* udp;
    IMediaProvider* provider;
    ISocketContext* socketContext;
};

class RemoteServicesUMedia : public UMedia, public UMediaIoChannel, public IRemoteServicesUMedia {
public:
    RemoteServicesUMedia(const RemoteMediaResources& resources, URemoteServicesMedia* owner,
                         URemoteServicesConnection* connection, int id, int callId, MediaType mediaType, IInstanceLog* log);
    ~RemoteServicesUMedia() override;

    // IRemoteServicesUMedia
    int Id() const override { return id; }
    int CallId() const override { return callId; }
    MediaType Type() const override { return mediaType; }
    void Delete() override;
    void MediaIoRtpSend(const byte* data, size_t len, u32 timestamp, bool flag, bool marker) override;
    UMediaIoChannel* ChannelUser() override { return this; }
    bool SetMediaIoChannel(IMediaIoChannel* channel, int channelType) override;
    bool HoldsChannel(const IMediaIoChannel* c) const override { return c && c == channel; }
    void CloseMediaIoChannel(IMediaIoChannel* channel) override;
    void MediaIoChannelInitialized(IMediaIoChannel* channel) override;
    void Message(const char* mt, json_io* msg, u16 base) override;
    void RemoteServerConnected(URemoteServicesConnection* connection) override;
    void RemoteServerDisconnected() override;

    // UMedia
    void MediaInitializeComplete(IMedia* media, MediaConfig* local) override;
    void MediaConnectResult(IMedia* media, const char* error) override;
    void MediaRtpSendResult(IMedia*, unsigned, unsigned, unsigned) override {}
    void MediaEndpointEvent(IMedia*, uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {}
    void MediaRtpRecvResult(IMedia* media, const byte* data, int len, u32 timestamp, i16 sequenceDifference,
                            bool marker) override;
    void MediaSctpRecvResult(IMedia*, const byte*, int) override {}
    void MediaSctpRecvAck(IMedia*, unsigned) override {}
    void MediaCloseComplete(IMedia* media) override;
    void MediaEventReceived(IMedia* media, unsigned type, void* data) override;
    void MediaRtpRecv(IMedia*, const char*, u16, u32, u16) override {}
    void MediaRtpDtmfNearStart(IMedia*, char) override {}
    void MediaRtpDtmfNear(IMedia*, char) override {}
    int AvailableAudioCoder(int index) override;
    int AvailableVideoCoder(int index) override;
    int AvailableAppSharingCoder(int index) override;
    int AvailableAudioCoders() override;
    int AvailableVideoCoders() override;
    int AvailableAppSharingCoders() override;
    void RecordingStopped(IMedia* media, const char* error) override;
    void RecordingStarted(IMedia* media) override;

    // UMediaIoChannel: the local channel's packets go out through the current media.
    void MediaIoRtpSend(const u8* data, size_t len, u32 timestamp, int flag, bool marker) override;
    void MediaIoRtpForward(const u8* data, size_t len, u32 timestamp, int sequenceGap, bool marker) override;
    void MediaIoRtcpSend(const u8* data, size_t len) override;
    void MediaIoCloseComplete(IMediaIoChannel* channel) override;
    void MediaIoFullIntraRequest() override;
    void MediaIoError(int code, const char* text) override;

private:
    // A media of this executor whose close has not completed yet, other than the current one.
    class ClosingMedia : public vstd::listElement<ClosingMedia> {
    public:
        explicit ClosingMedia(IMedia* media) : media(media) {}
        IMedia* media;
    };

    void CreateMedia();
    // The client's calls of its media.
    void ClientCreateMedia(const json_io* msg, u16 base);
    void ClientInitialize(const json_io* msg, u16 base);
    void ClientConnect(const json_io* msg, u16 base);
    void ClientRecordingOn(const json_io* msg, u16 base);
    void ClientRtpDtmf(const json_io* msg, u16 base);
    void ClientClose(const json_io* msg, u16 base);
    void ClientRewriteIceCredentials(const json_io* msg, u16 base);
    void ClientCleanSrtpKeys(const json_io* msg, u16 base);
    // Deletes this executor when it is marked deleted and nothing of it is left open.
    void CheckDelete();
    void AddIds(RemoteMessage* m) const;
    void Send(RemoteMessage* m, const char* title);

    const RemoteMediaResources resources;
    URemoteServicesMedia* const owner;
    URemoteServicesConnection* connection;
    IInstanceLog* const log;
    IMedia* media;
    vstd::list<ClosingMedia> closingMedia;
    IMediaIoChannel* channel;
    IMediaIoChannel* closingChannel;
    int channelType;
    bool channelInitialized;
    bool deleted;
    const int id;
    const int callId;
    MediaType mediaType;
};
