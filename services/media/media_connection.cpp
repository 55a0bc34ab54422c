#include "services/media/media_connection.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "media/codec_facts.h"
#include "media_io/media_io_event.h"
#include "media_io/media_io_settings.h"
#include "sdk/common/app_platform/app_log.h"
#include "sdk/common/json/json.h"
#include "sdk/common/text/str_dup.h"
#include "services/media/app_client_media_session.h"
#include "services/media/media_message.h"

namespace {

const char* TypeName(MediaType type)
{
    switch (type) {
    case MediaType::Audio: return "Audio";
    case MediaType::Video: return "Video";
    case MediaType::Video2: return "VideoAppSharing";
    case MediaType::AppSharing: return "AppSharing";
    }
    return "Unknown";
}

}  // namespace

int MediaConnection::StreamKindOf(const char* name)
{
    for (int k = 0; k < 4; k++)
        if (name && !strcmp(name, StreamKindName(k))) return k;
    return REMOTE_RTP;
}

const char* MediaConnection::StreamKindName(int streamKind)
{
    static const char* const names[] = {"RemoteRtp", "RemoteVideoStream", "LocalVideoStream", "LocalSharingStream"};
    return streamKind >= 0 && streamKind < 4 ? names[streamKind] : "UnknownConnectionType";
}

const char* MediaConnection::IceObjectName(MediaType type)
{
    switch (type) {
    case MediaType::Audio: return "audio_ice";
    case MediaType::Video: return "video_ice";
    case MediaType::AppSharing: return "collab_ice";
    case MediaType::Video2: break;  // has none
    }
    return nullptr;
}

MediaConnection::MediaConnection(AppClientMediaSession* session, IoMux* mux, IInstanceLog* log,
                                 const AppClientMediaProviders& providers, ISocketContext* socketContext,
                                 IMediaProvider* mediaProvider, IDeviceIo* deviceIo, MediaType type, const char* channelId,
                                 int streamKind, const char* dn, MediaIoSettings* settings, const char* hostPbx)
    : log(log), mux(mux), session(session), providers(providers), socketContext(socketContext), deviceIo(deviceIo),
      type(type), settings(settings), hostPbx(str_dup(hostPbx)), channelId(str_dup(channelId)), dn(str_dup(dn)),
      streamKind(streamKind)
{
    media = mediaProvider->CreateMedia(mux, this, log, ToInt(MediaType::Audio));  // any kind: Initialize gives the type
    IAppClientMediaParts* parts = session->Service()->Parts();
    if (IsVideo(type))
        mediaIoChannel = parts->CreateVideoChannel(mux, static_cast<IVideoIo*>(deviceIo), this, log);
    else if (type == MediaType::Audio)
        mediaIoChannel = static_cast<IAudioIo*>(deviceIo)->CreateChannel(this);
    else if (type == MediaType::AppSharing)
        mediaIoChannel = parts->CreateAppSharingChannel(mux, static_cast<IAppSharingIo*>(deviceIo), this, log, dn,
                                                        settings);
    InstanceLogPrintf(log, appLogFlag, "MediaConnection(%p,%p)::MediaConnection (%s,%s)", this, mediaIoChannel,
                      channelId ? channelId : "", TypeName(type));
}

MediaConnection::~MediaConnection()
{
    InstanceLogPrintf(log, appLogFlag, "MediaConnection(%p)::~MediaConnection channel=%p closed=%d (%s)", this,
                      mediaIoChannel, closed, channelId ? channelId : "");
    if (localConfig) {
        localConfig->Destroy();
        delete localConfig;
    }
    delete media;
    delete mediaIoChannel;
    while (codecAssignments.first) delete codecAssignments.first;
    free(hostPbx);
    free(channelId);
    free(dn);
    session->RemoveConnection(this);
}

void MediaConnection::WebsocketMessage(json_io& msg, u16 base, const char* mt, const char* src)
{
    InstanceLogPrintf(log, appLogFlag, "MediaConnection(%p)::WebsocketMessage %s src=%s ch=%s media=%s", this, mt,
                      src ? src : "", channelId ? channelId : "", TypeName(type));
    if (!strcmp(mt, "AllocChannel"))
        AllocChannel(msg, base);
    else if (!strcmp(mt, "ConnectChannel"))
        ConnectChannel(msg, base);
    else if (!strcmp(mt, "ReleaseChannel"))
        ReleaseChannel(msg, base);
}

void MediaConnection::Close()
{
    closed = true;
    // A connection that is releasing has closed its media session already: one close, one completion.
    if (closing) return;
    closing = true;
    media->Close();
}

void MediaConnection::MediaCloseComplete(IMedia* m)
{
    InstanceLogPrintf(log, appLogFlag, "MediaConnection(%p)::MediaCloseComplete ch=%p closed=%d (%s)", this,
                      mediaIoChannel, closed, channelId ? channelId : "");
    if (!closed) {
        MediaMessage r("ReleaseChannelResult");
        r.String(r.Root(), "channel", channelId);
        r.String(r.Root(), "type", StreamKindName(streamKind));
        r.SendOn(session);
    }
    if (!mediaIoChannel) {
        InstanceLogPrintf(log, appLogFlag, "MediaConnection(%p)::MediaCloseComplete mediaIoChannel is NULL!", this);
        delete this;
        return;
    }
    // The audio channel has no close completion of its own.
    bool audio = type == MediaType::Audio;
    mediaIoChannel->Close();
    if (audio) delete this;
}

void MediaConnection::MediaIoCloseComplete(IMediaIoChannel* channel)
{
    InstanceLogPrintf(log, appLogFlag, "MediaConnection(%p)::MediaIoCloseComplete ch=%p", this, channel);
    delete this;
}

bool MediaConnection::Blocked() const
{
    return settings && settings->mediaBlocked;
}

const char* MediaConnection::MediaName() const
{
    return type == MediaType::Audio ? "audio" : type == MediaType::Video ? "video" : "appsharing";
}

void MediaConnection::MediaEndpointEvent(IMedia* m, uintptr_t value1, uintptr_t value2, uintptr_t value3,
                                         uintptr_t value4)
{
    if (mediaIoChannel) mediaIoChannel->EndpointEvent(value1, value2, value3, value4, 0);
}

void MediaConnection::MediaRtpRecvResult(IMedia* m, const byte* data, int len, u32 timestamp, i16 sequenceDifference,
                                         bool marker)
{
    InstanceLogPrintf(log, appLogFlag, "MediaConnection(%p,ch=%p,%p)::MediaRtpRecvResult len=%d timestamp=%x media=%s",
                      this, mediaIoChannel, m, len, timestamp, MediaName());
    if (mediaIoChannel && !Blocked() && len >= 0)
        mediaIoChannel->RtpRecv(data, (size_t)len, timestamp, sequenceDifference, marker);
}

void MediaConnection::MediaSctpRecvResult(IMedia* m, const byte* data, int len)
{
    if (mediaIoChannel && len >= 0) mediaIoChannel->SctpRecv(data, (size_t)len);
}

void MediaConnection::MediaSctpRecvAck(IMedia* m, unsigned number)
{
    if (mediaIoChannel) mediaIoChannel->SctpRecvAck(number);
}

void MediaConnection::MediaEventReceived(IMedia* m, unsigned eventType, void* data)
{
    if (eventType == CHANNEL_MEDIA_ERROR) {
        MediaChannelError* e = static_cast<MediaChannelError*>(data);
        InstanceLogPrintf(log, appLogFlag, "MediaConnection(%p)::MediaEventReceived CHANNEL_MEDIA_ERROR ch=%p (%s)", this,
                          mediaIoChannel, channelId ? channelId : "");
        if (e && !closed && streamKind == REMOTE_RTP) {
            MediaMessage r("MediaError");
            r.String(r.Root(), "channel", channelId);
            r.String(r.Root(), "type", StreamKindName(streamKind));
            r.Number(r.Root(), "code", (unsigned)e->code);
            r.String(r.Root(), "errorText", e->errorText);
            r.String(r.Root(), "src", e->src);
            r.SendOn(session);
        }
        if (e) {
            free(e->errorText);
            free(e->src);
            delete e;
        }
    } else if (eventType == CHANNEL_MEDIA_STATISTICS) {
        MediaStatistics* s = static_cast<MediaStatistics*>(data);
        InstanceLogPrintf(log, appLogFlag,
                          "MediaConnection(%p)::MediaEventReceived CHANNEL_MEDIA_STATISTICS ch=%p (%s)", this,
                          mediaIoChannel, channelId ? channelId : "");
        if (s && !closed && streamKind == REMOTE_RTP) {
            MediaMessage r("MediaStatistics");
            r.String(r.Root(), "channel", channelId);
            r.String(r.Root(), "type", StreamKindName(streamKind));
            r.Bool(r.Root(), "xmit", s->xmit != 0);
            r.Number(r.Root(), "loss", s->loss);
            r.Number(r.Root(), "jitter", s->jitter);
            r.Number(r.Root(), "roundTrip", s->roundTrip);
            r.SendOn(session);
        }
        delete s;
    } else {
        MediaIoEventRecv(mediaIoChannel, eventType, data);
    }
}

void MediaConnection::MediaRtpRecv(IMedia* m, const char* srcAddr, u16 srcPort, u32 ssrc, u16 payloadType)
{
    if (closed) return;
    MediaMessage r("RtpRecv");
    r.String(r.Root(), "channel", channelId);
    r.String(r.Root(), "type", MediaName());
    r.String(r.Root(), "src_addr", srcAddr);
    r.Number(r.Root(), "src_port", srcPort);
    r.Number(r.Root(), "ssrc", ssrc);
    r.Number(r.Root(), "pt", payloadType);
    r.SendOn(session);
}

void MediaConnection::SendDigit(const char* mt, char digit)
{
    InstanceLogPrintf(log, appLogFlag, "MediaConnection(%p)::%s %c", this, mt, digit);
    if (closed) return;
    const char text[2] = {digit, 0};
    MediaMessage r(mt);
    r.String(r.Root(), "channel", channelId);
    r.String(r.Root(), "type", MediaName());
    r.String(r.Root(), "digit", text);
    r.SendOn(session);
}

void MediaConnection::MediaRtpDtmfNearStart(IMedia* m, char digit)
{
    SendDigit("RtpDtmfNearStart", digit);
}

void MediaConnection::MediaRtpDtmfNear(IMedia* m, char digit)
{
    SendDigit("RtpDtmfNear", digit);
}

int MediaConnection::AvailableAudioCoder(int index)
{
    return OfferedCoder(MediaType::Audio, index);
}

int MediaConnection::AvailableVideoCoder(int index)
{
    return OfferedCoder(MediaType::Video, index);
}

int MediaConnection::AvailableAppSharingCoder(int index)
{
    return OfferedCoder(MediaType::AppSharing, index);
}

int MediaConnection::AvailableAudioCoders()
{
    return OfferedCoders(MediaType::Audio);
}

int MediaConnection::AvailableVideoCoders()
{
    return OfferedCoders(MediaType::Video);
}

int MediaConnection::AvailableAppSharingCoders()
{
    return OfferedCoders(MediaType::AppSharing);
}

void MediaConnection::MediaIoRtpSend(const u8* data, size_t len, u32 timestamp, int flag, bool marker)
{
    if (!Blocked()) media->RtpSend(data, (int)len, timestamp, 0, flag, marker);
}

void MediaConnection::MediaIoRtpForward(const u8* data, size_t len, u32 timestamp, int sequenceGap, bool marker)
{
    InstanceLogPrintf(log, appLogFlag, "MediaConnection(%p)::MediaIoRtpForward len=%d old=%u", this, (int)len,
                      timestamp);
    if (!Blocked()) media->RtpForward(data, (int)len, timestamp, (i16)sequenceGap, marker);
}

void MediaConnection::MediaIoRtcpSend(const u8* data, size_t len)
{
    if (!Blocked()) media->RtcpSend(data, (int)len);
}

void MediaConnection::MediaIoSctpSend(const u8* data, size_t len, unsigned number)
{
    media->SctpSend(data, (int)len, number);
}

void MediaConnection::MediaIoFullIntraRequest()
{
    media->RequestKeyFrame();
}
