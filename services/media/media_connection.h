#pragma once
// One media channel a media session opens for the web client: a media session of the transport
// (IMedia) and a media I/O channel of the session's device service, joined. It answers the
// channel requests "AllocChannel", "ConnectChannel" and "ReleaseChannel", reports the
// transport's events as messages, and passes media between the two sides.
#include "media/media.h"
#include "media_io/media_io_channel.h"
#include "sdk/common/loop/vstd_list.h"
#include "services/media/app_client_media.h"

class AppClientMediaSession;
class json_io;

class MediaConnection : public UMedia, public UMediaIoChannel, public vstd::listElement<MediaConnection> {
public:
    // Stream kinds.
    enum : int { REMOTE_RTP = 0, REMOTE_VIDEO_STREAM = 1, LOCAL_VIDEO_STREAM = 2, LOCAL_SHARING_STREAM = 3 };

    MediaConnection(AppClientMediaSession* session, IoMux* mux, IInstanceLog* log,
                    const AppClientMediaProviders& providers, ISocketContext* socketContext,
                    IMediaProvider* mediaProvider, IDeviceIo* deviceIo, MediaType type, const char* channelId,
                    int streamKind, const char* dn, MediaIoSettings* settings, const char* hostPbx);
    ~MediaConnection() override;

    void WebsocketMessage(json_io& msg, u16 base, const char* mt, const char* src);
    // The websocket has gone: the media session closes and nothing more is sent.
    void Close();

    // UMedia
    void MediaInitializeComplete(IMedia* media, MediaConfig* local) override;
    void MediaConnectResult(IMedia* media, const char* error) override;
    void MediaRtpSendResult(IMedia* media, unsigned value1, unsigned value2, unsigned value3) override {}
    void MediaEndpointEvent(IMedia* media, uintptr_t value1, uintptr_t value2, uintptr_t value3,
                            uintptr_t value4) override;
    void MediaRtpRecvResult(IMedia* media, const byte* data, int len, u32 timestamp, i16 sequenceDifference,
                            bool marker) override;
    void MediaSctpRecvResult(IMedia* media, const byte* data, int len) override;
    void MediaSctpRecvAck(IMedia* media, unsigned number) override;
    void MediaCloseComplete(IMedia* media) override;
    void MediaEventReceived(IMedia* media, unsigned type, void* data) override;
    void MediaRtpRecv(IMedia* media, const char* srcAddr, u16 srcPort, u32 ssrc, u16 payloadType) override;
    void MediaRtpDtmfNearStart(IMedia* media, char digit) override;
    void MediaRtpDtmfNear(IMedia* media, char digit) override;
    int AvailableAudioCoder(int index) override;
    int AvailableVideoCoder(int index) override;
    int AvailableAppSharingCoder(int index) override;
    int AvailableAudioCoders() override;
    int AvailableVideoCoders() override;
    int AvailableAppSharingCoders() override;
    void RecordingStopped(IMedia* media, const char* error) override {}
    void RecordingStarted(IMedia* media) override {}

    // UMediaIoChannel
    void MediaIoRtpSend(const u8* data, size_t len, u32 timestamp, int flag, bool marker) override;
    void MediaIoRtpForward(const u8* data, size_t len, u32 timestamp, int sequenceGap, bool marker) override;
    void MediaIoRtcpSend(const u8* data, size_t len) override;
    void MediaIoSctpSend(const u8* data, size_t len, unsigned number) override;
    void MediaIoCloseComplete(IMediaIoChannel* channel) override;
    void MediaIoFullIntraRequest() override;

    const char* ChannelId() const { return channelId; }
    int StreamKind() const { return streamKind; }
    MediaType Type() const { return type; }
    bool Releasing() const { return releasing; }
    bool Closed() const { return closed; }
    IMedia* Media() const { return media; }

    static int StreamKindOf(const char* name);
    // The member of the ICE parameters in the channel messages: "audio_ice", "video_ice",
    // "collab_ice"; null for a media type without one.
    static const char* IceObjectName(MediaType type);
    static const char* StreamKindName(int streamKind);

private:
    void AllocChannel(json_io& msg, u16 base);
    void ConnectChannel(json_io& msg, u16 base);
    void ReleaseChannel(json_io& msg, u16 base);
    void OpenChannel();
    void SendDigit(const char* mt, char digit);
    bool Blocked() const;
    const char* MediaName() const;

    IInstanceLog* log;
    IoMux* mux;
    IMediaIoChannel* mediaIoChannel = nullptr;
    AppClientMediaSession* session;
    AppClientMediaProviders providers;
    ISocketContext* socketContext;
    IMedia* media = nullptr;
    IDeviceIo* deviceIo;
    const MediaType type;
    MediaConfig* localConfig = nullptr;
    MediaIoSettings* settings;
    vstd::list<CodecAssignments> codecAssignments;
    char* hostPbx;
    char* channelId;
    char* dn;
    int codec = 0;
    bool releasing = false;
    bool closed = false;
    bool closing = false;  // IMedia::Close was called
    const int streamKind;
};
