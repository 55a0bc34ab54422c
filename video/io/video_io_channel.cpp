#include "video/io/video_io_channel.h"

#include <cstdlib>
#include <cstring>

#include "media/codec_facts.h"
#include "media/media_config.h"
#include "media/media_names.h"
#include "media/rtp/ntp_time.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/text/str_dup.h"
#include "video/io/video_io.h"

namespace {

// A number that is no video codec's logs as AV1.
const char* CoderName(int coder)
{
    if (coder == CODEC_H264) return "Windows h.264";
    return IsVideoCodec(coder) ? CodecName(coder) : "AV1";
}

// Video codecs are made as they are, any other number as VP9.
int MadeCoder(int coder) { return IsVideoCodec(coder) ? coder : CODEC_VP9; }

}  // namespace

const char* VideoConnTypeName(int connType)
{
    switch (connType) {
    case VIDEO_CONN_REMOTE_RTP: return "RemoteRtp";
    case VIDEO_CONN_REMOTE_VIDEO_STREAM: return "RemoteVideoStream";
    case VIDEO_CONN_LOCAL_VIDEO_STREAM: return "LocalVideoStream";
    case VIDEO_CONN_LOCAL_SHARING_STREAM: return "LocalSharingStream";
    default: return "UnknownConnectionType";
    }
}

VideoIoChannel::VideoIoChannel(IoMux* mux, VideoIo* videoIo, UMediaIoChannel* user, IInstanceLog* log)
    : videoIo(videoIo), user(user), log(log),
      state(videoChannelStates, VideoChannelState::Made, {"VideoIoChannel", this, log, logVideoIo}),
      posts(mux, this, {"VideoIoChannel", this, log, logVideoIo})
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::VideoIoChannel user=%p", (void*)this, (void*)user);
}

VideoIoChannel::~VideoIoChannel()
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::~VideoIoChannel %p,%p", (void*)this, (void*)encoder,
                      (void*)decoder);
    // A channel deleted without Close still leaves the service.
    if (Opened()) videoIo->Remove(this);
    delete encoder;
    delete decoder;
    delete closingEncoder;
    delete closingDecoder;
    free(channelId);
    free(priorityChannelId);
}

void VideoIoChannel::SetPriorityChannelId(const char* id)
{
    free(priorityChannelId);
    priorityChannelId = str_dup(id);
}

void VideoIoChannel::Initialize(const void* context, const char* id, int newCoder, int newConnType,
                                bool newRemoteServices)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::Initialize %s opened=%d context=%p channelId=%s "
                      "remoteServices=%d", (void*)this, CoderName(newCoder), Opened(), context, id ? id : "-",
                      newRemoteServices);
    if (Opened() && newCoder == coder) return;
    CloseParts();
    free(channelId);
    channelId = str_dup(id);
    connType = newConnType;
    coder = newCoder;
    remoteServices = newRemoteServices;
    decoderFed = false;
    const bool remoteRtp = connType == VIDEO_CONN_REMOTE_RTP;
    IRenderVideoProvider* provider = videoIo->RenderProvider();
    const int decoderCoder = MadeCoder(coder);
    decoder = videoIo->CreateDecoder(this, decoderCoder);
    if (remoteRtp && remoteServices) {
        if (provider) renderStream = provider->CreateRenderVideoStream(this, 0, decoderCoder);
    } else if (remoteRtp && coder == CODEC_H264) {
        // An H.264 peer gets an encoder of its own when the camera's codes another codec.
        videoIo->StartRemoteVideoEncoder(context, channelId, CODEC_H264);
    }
}

void VideoIoChannel::Open()
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::Open user=%p state=%s", (void*)this, (void*)user,
                      state.Name());
    if (Opened()) return;
    state.Move(VideoChannelState::Joined);
    videoIo->Add(this);
}

void VideoIoChannel::Count(VideoStreamStats& s, int len, const char* direction)
{
    const u64 now = SteadyNowMs();
    if (s.count == 0) s.firstMs = s.windowMs = now;
    s.count++;
    s.windowBytes += (u32)len + 54;
    s.totalBytes += (u32)len + 54;
    if (s.count % 1024) return;
    const u64 window = now - s.windowMs, total = now - s.firstMs;
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::VideoSample %s-samples:%d Bytes: %d-%d tDiff: %d-%d msec "
                      "BitRate: %d-%d kbps", (void*)this, direction, (int)s.count, (int)s.windowBytes,
                      (int)s.totalBytes, (int)window, (int)total, window ? (int)((u64)s.windowBytes * 8 / window) : 0,
                      total ? (int)((u64)s.totalBytes * 8 / total) : 0);
    s.windowMs = now;
    s.windowBytes = 0;
}

void VideoIoChannel::RtpRecv(const u8* data, size_t len, u32 timestamp, int seqDiff, bool marker)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::RtpRecv conference=%d decoder=%p len=%d timestamp=%u "
                      "sequenceNumberDiff=%d marker=%d coder=%s remoteVideoPriority=%d", (void*)this, conference,
                      (void*)decoder, (int)len, timestamp, seqDiff, marker,
                      coder == CODEC_H264 ? "h264" : "vpx", remoteVideoPriority);
    if (!Opened()) return;
    if (connType == VIDEO_CONN_REMOTE_RTP) Count(received, (int)len, "rx");
    if (renderStream) {
        renderStream->RtpRecv(data, len, timestamp, seqDiff, marker);
        return;
    }
    if (decoder && ((conference && !remoteVideoPriority) || decodeStream)) {
        if (!decoderFed && streamSeen) user->MediaIoFullIntraRequest();
        decoderFed = true;
        decoder->Recv(data, (int)len, timestamp, (i16)seqDiff, marker);
    }
    streamSeen = true;
    if (!decodeStream) videoIo->RtpRecv(this, data, len, timestamp, seqDiff, marker);
}

void VideoIoChannel::EventRecv(int event, void* context)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::EventRecv (event=%d) ctx=%p connType=%d", (void*)this,
                      event, context, connType);
    if (connType != VIDEO_CONN_REMOTE_RTP) return;
    IMediaEncoder* sharing = videoIo->Sharing() ? videoIo->SharingEncoder() : nullptr;
    switch (event) {
    case 0: PeerKeyFrameRequest(); break;
    case 1:
        // A picture loss asks for a key frame as a full intra request does (browsers send only
        // these); a shared application's encoder has its own answer.
        if (sharing) sharing->PacketLostIndication();
        else PeerKeyFrameRequest();
        break;
    case 2:
        if (sharing && context) sharing->KeyFrameSequences(context);
        break;
    case 3:
        if (sharing && context) sharing->RtpNackMessage(context);
        break;
    default: break;
    }
}

void VideoIoChannel::PeerKeyFrameRequest()
{
    // The channel's own encoder makes the peer's copy when it is a mix or a transcoded copy.
    if (encoder) encoder->FullIntraRequest();
    videoIo->FullIntraRequest(this);
}

void VideoIoChannel::CloseParts()
{
    // A part still closing from an earlier change is deleted by its close result in any case.
    if (encoder) {
        closingEncoder = encoder;
        encoder = nullptr;
        closingParts++;
        closingEncoder->Close();
    }
    if (decoder) {
        closingDecoder = decoder;
        decoder = nullptr;
        closingParts++;
        closingDecoder->Close();
    }
    if (renderStream) {
        closingRenderStream = renderStream;
        renderStream = nullptr;
        closingParts++;
        closingRenderStream->Close();
    }
    mixWidth = mixHeight = 0;
}

void VideoIoChannel::Close()
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::Close encoder=%p decoder=%p", (void*)this, (void*)encoder,
                      (void*)decoder);
    const bool wasOpen = Opened();
    state.Move(VideoChannelState::Closing);
    if (wasOpen) videoIo->Remove(this);
    CloseParts();
    TryClose();
}

void VideoIoChannel::TryClose()
{
    if (state.Is(VideoChannelState::Closing)) posts.Request();
}

bool VideoIoChannel::CloseReady()
{
    return state.Is(VideoChannelState::Closing) && !encoder && !decoder && !renderStream && !closingParts;
}

void VideoIoChannel::FinalClose()
{
    state.Move(VideoChannelState::Closed);
    user->MediaIoCloseComplete(this);
}

void VideoIoChannel::EncodeResult(IMediaEncoder* from, const void* data, int len, u32 timestamp, u32 duration)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::EncodeResult (CONF=%d) %p len=%d ts=%d duration=%d "
                      "type=%s coder=%d", (void*)this, conference, (void*)from, len, (int)timestamp, (int)duration,
                      VideoConnTypeName(connType), coder);
    if (from != encoder) return;
    VideoSample(data, len, timestamp, duration, 1);
}

void VideoIoChannel::DecodeResult(IMediaDecoder* from, const void* data, int len, u32 timestamp, u32 duration,
                                  const VideoFormat* format)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::DecodeResult (CONF=%d) (decodeStream=%d) len=%d ts=%d "
                      "d=%d f=%d type=%s coder=%d", (void*)this, conference, decodeStream, len, (int)timestamp,
                      (int)duration, format ? format->format : 0, VideoConnTypeName(connType), coder);
    if (from != decoder || !format) return;
    if (conference) videoIo->ConferenceSample(this, data, len, timestamp, duration, format);
    if (decodeStream) videoIo->Transcode(this, data, len, timestamp, duration, format);
}

void VideoIoChannel::MediaEncoderCloseResult(IMediaEncoder* closed)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::MediaEncoderCloseResult %p,%p state=%s", (void*)this,
                      (void*)closed, (void*)closingEncoder, state.Name());
    if (closed == closingEncoder) closingEncoder = nullptr;
    if (closed == encoder) encoder = nullptr;
    if (closingParts) closingParts--;
    delete closed;
    TryClose();
}

void VideoIoChannel::MediaDecoderCloseResult(IMediaDecoder* closed)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::MediaDecoderCloseResult %p,%p state=%s", (void*)this,
                      (void*)closed, (void*)closingDecoder, state.Name());
    if (closed == closingDecoder) closingDecoder = nullptr;
    if (closed == decoder) decoder = nullptr;
    if (closingParts) closingParts--;
    delete closed;
    TryClose();
}

void VideoIoChannel::MediaEncoderSlotResult(IMediaEncoder* from, bool taken)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::MediaEncoderSlotResult %p taken=%d", (void*)this,
                      (void*)from, taken);
    // The peer gets no picture of ours until a slot is freed; the encoder's first then is a key frame.
    if (from == encoder && !taken)
        user->MediaIoError(MEDIA_ERROR_NO_VIDEO_CODER, "No video coder free: the picture to send waits for one");
}

void VideoIoChannel::MediaDecoderSlotResult(IMediaDecoder* from, bool taken)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::MediaDecoderSlotResult %p taken=%d", (void*)this,
                      (void*)from, taken);
    if (from != decoder) return;
    if (!taken) user->MediaIoError(MEDIA_ERROR_NO_VIDEO_CODER, "No video coder free: the picture received waits for one");
    // Decoding starts mid-stream: it needs a key frame.
    else if (Opened()) user->MediaIoFullIntraRequest();
}

void VideoIoChannel::RenderVideoStreamCloseResult(IRenderVideoStream* stream)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::RenderVideoStreamCloseResult %p,%p state=%s", (void*)this,
                      (void*)stream, (void*)closingRenderStream, state.Name());
    if (stream == closingRenderStream) closingRenderStream = nullptr;
    if (closingParts) closingParts--;
    delete stream;
    TryClose();
}

void VideoIoChannel::VideoSample(const void* data, int len, u32 timestamp, u32 duration, int source)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p,%p)::VideoSample encoder=%p conference=%d (%s) "
                      "timestamp=%u", (void*)this, (void*)user, (void*)encoder, conference,
                      VideoConnTypeName(connType), timestamp);
    (void)duration;
    if (connType == VIDEO_CONN_REMOTE_RTP) Count(sent, len, "tx");
    // The wall clock at 90 kHz, as the channel's sender reports count it, at the picture's
    // capture when it is the camera's; frames within one millisecond are told apart by a count.
    const u64 now = MsClock();
    const u32 base = RtpClockAt(source == 1 ? videoIo->CaptureTime(timestamp, now) : now, kVideoRtpClock);
    rtpCount = base == lastRtpBase ? rtpCount + 1 : 0;
    lastRtpBase = base;
    user->MediaIoRtpSend((const u8*)data, (size_t)len, base + rtpCount, source, conference);
}

void VideoIoChannel::RtpForward(const u8* data, size_t len, u32 timestamp, int seqDiff, bool marker)
{
    user->MediaIoRtpForward(data, len, timestamp, seqDiff, marker);
}

void VideoIoChannel::FullIntraRequest()
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::FullIntraRequest %p remoteVideoPriority %d", (void*)this,
                      (void*)encoder, remoteVideoPriority);
    if (!Opened()) return;
    if (encoder) encoder->FullIntraRequest();
    user->MediaIoFullIntraRequest();
}

void VideoIoChannel::RemoteVideoPriority(bool on)
{
    if (connType != VIDEO_CONN_REMOTE_RTP) return;
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::RemoteVideoPriority (%d)", (void*)this, on);
    remoteVideoPriority = on;
    if (on) user->MediaIoFullIntraRequest();
}

bool VideoIoChannel::EnsureEncoder(const VideoFormat* format)
{
    if (encoder) return true;
    encoder = videoIo->CreateEncoder(this, MadeCoder(coder));
    if (!encoder) return false;
    if (encoder->Initialize(format)) return true;
    // An encoder that would not start is closed like any other.
    closingEncoder = encoder;
    encoder = nullptr;
    closingParts++;
    closingEncoder->Close();
    return false;
}

void VideoIoChannel::Mix(const MixSource& left, const MixSource* right, u32 timestamp, u32 duration)
{
    const VideoFormat* format1 = left.format;
    const VideoFormat* format2 = right ? right->format : nullptr;
    if (!Opened() || !format1) return;
    int width = 0, height = 0;
    if (!MixSize(format1, format2, &width, &height)) return;
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::Mix %p (%d,%d) -> (%d,%d) timestamp=%u", (void*)this,
                      (void*)encoder, format1->width, format1->height, width, height, timestamp);
    if (!encoder || width != mixWidth || height != mixHeight) {
        mixFormat = *format1;
        mixFormat.planeWidth = mixFormat.width = width;
        mixFormat.planeHeight = mixFormat.height = height;
        mixFormat.stride = width;
        mixFormat.format = VIDEO_FORMAT_I420;
        mixFormat.frameSize = height * (width + width / 2);
        if (!EnsureEncoder(&mixFormat)) return;
        mixWidth = width;
        mixHeight = height;
        InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::Mix %p (w=%d,h=%d) (%d,%d)-(%d,%d)", (void*)this,
                          (void*)encoder, width, height, format1->width, format1->height,
                          format2 ? format2->width : 0, format2 ? format2->height : 0);
    }
    if (format1->format != VIDEO_FORMAT_I420 || (format2 && format2->format != VIDEO_FORMAT_I420)) {
        InstanceLogPrintf(log, logVideoIo, "Wrong format (expected YUV) (%d,%d != %d)", format1->format,
                          format2 ? format2->format : 0, VIDEO_FORMAT_I420);
        return;
    }
    const size_t size = MixBufferSize(mixWidth, mixHeight);
    mixBuffer.resize(size);
    if (!MixPictures(mixBuffer.data(), size, mixWidth, mixHeight, left, right)) {
        InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::Mix pictures do not fit their buffers", (void*)this);
        return;
    }
    encoder->EncodeSample(mixBuffer.data(), (int)size, timestamp, duration, &mixFormat);
}

void VideoIoChannel::Transcoding(const void* data, int len, u32 timestamp, u32 duration, const VideoFormat* format)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIoChannel(%p)::Transcoding %p timestamp=%u duration=%u", (void*)this,
                      (void*)encoder, timestamp, duration);
    if (!Opened() || !format) return;
    if (!EnsureEncoder(format)) return;
    mixWidth = format->width;
    mixHeight = format->height;
    encoder->EncodeSample(data, len, timestamp, duration, format);
}
