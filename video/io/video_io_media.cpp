// VideoIo: the local video session with its local and remote encoders, the camera frames fed to
// them and to the conference mixes, the coded frames handed to the channels, and the key-frame
// refresh.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/media_names.h"
#include "media_io/media_io_settings.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_dup.h"
#include "video/camera/camera_shrink.h"
#include "video/io/video_io.h"

#include "sdk/common/base/ms_clock.h"
#include "video/io/video_io_channel.h"

namespace {

constexpr unsigned kFirstRefreshMs = 1000;
constexpr unsigned kRefreshMs = 5000;

const char* CoderText(int coder)
{
    return coder == CODEC_H264 ? "h264" : coder == CODEC_VP8 ? "vp8" : "vp9";
}

bool Same(const char* a, const char* b) { return a && b && !strcmp(a, b); }

}  // namespace

void VideoIo::DeleteSession()
{
    CloseEncoder(session->localEncoder, session->closingLocalEncoder);
    CloseEncoder(session->remoteEncoder, session->closingRemoteEncoder);
    // Their close results only delete them now.
    for (IMediaEncoder* e : {session->closingLocalEncoder, session->closingRemoteEncoder})
        if (e) orphanEncoders.push_back(e);
    delete session;
    session = nullptr;
}

void VideoIo::CloseEncoder(IMediaEncoder*& encoder, IMediaEncoder*& closing)
{
    if (!encoder) return;
    IMediaEncoder* e = encoder;
    encoder = nullptr;
    if (closing) orphanEncoders.push_back(closing);
    closing = e;
    e->Close();
}

void VideoIo::NewLocalEncoder()
{
    session->localEncoder = CreateEncoder(this, session->localCoder);
    session->localEncoderReady = false;
}

void VideoIo::AskPreviewStream()
{
    if (session->preview && session->deviceMode == 0 && !renderStream && renderProvider)
        renderStream = renderProvider->CreateRenderVideoStream(this, 1, CODEC_VP8);
}

// The second encoder a peer asked for before the local video ran.
void VideoIo::StartPendingRemoteEncoder(WebcamHelper* camera)
{
    if (!remoteVideoRunning || session->remoteEncoder || session->localCoder == pendingRemoteCoder) return;
    session->remoteCoder = currentCoder = pendingRemoteCoder;
    if (!camera) {
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StartVideoEncoder No webcam found, wait to start the video "
                          "encoder", (void*)this);
        return;
    }
    session->remoteEncoder = CreateEncoder(this, session->remoteCoder);
    if (session->remoteEncoder) session->remoteEncoder->Initialize(camera->format.get());
}

void VideoIo::StartLocalVideoEncoder(const void* context, const char* channelId, int coder, bool preview)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StartLocalVideoEncoder context=%p channelId=%s coder=%s w=%d",
                      (void*)this, context, channelId ? channelId : "-", CoderText(coder), preview);
    if (!session) {
        session = new VideoSession(coder, channelId, preview);
        return;
    }
    // A camera started before the call's channel runs an encoder of the coder known then (the
    // last call's): the channel's coder replaces it, and the new encoder starts with a key frame.
    if (session->localEncoder && session->localCoder == coder) return;
    if (session->localEncoder) CloseEncoder(session->localEncoder, session->closingLocalEncoder);
    if (!session->channelId) session->channelId = str_dup(channelId);
    session->localCoder = coder;
    session->preview = preview;
    currentCoder = coder;
    WebcamHelper* camera = FirstRunning();
    if (camera) {
        NewLocalEncoder();
        AskPreviewStream();
    } else {
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StartVideoEncoder No webcam found, wait to start the video "
                          "encoder remoteVideoRunning", (void*)this);
    }
    StartPendingRemoteEncoder(camera);
}

void VideoIo::StartCameraSession(WebcamHelper* camera, int deviceMode)
{
    if (!session) {
        session = new VideoSession(CODEC_VP8, nullptr, false);
        session->deviceId = str_dup(camera->Id());
        session->deviceMode = deviceMode;
        return;
    }
    free(session->deviceId);
    session->deviceId = str_dup(camera->Id());
    session->deviceMode = deviceMode;
    AskPreviewStream();
    if (session->localEncoder) return;
    NewLocalEncoder();
    currentCoder = session->localCoder;
    StartPendingRemoteEncoder(camera);
}

void VideoIo::StartRemoteVideoEncoder(const void* context, const char* channelId, int coder)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StartRemoteVideoEncoder context=%p channelId=%s coder=%s w=%d",
                      (void*)this, context, channelId ? channelId : "-", CoderText(coder), 0);
    if (!session || !session->localEncoder) {
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StartRemoteVideoEncoder Local video not running!",
                          (void*)this);
        pendingRemoteCoder = coder;
        remoteVideoRunning = true;
        return;
    }
    if (!session->remoteChannelId) session->remoteChannelId = str_dup(channelId);
    if (session->remoteEncoder || coder == session->localCoder) return;
    session->remoteCoder = currentCoder = coder;
    WebcamHelper* camera = FirstRunning();
    if (!camera) {
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StartVideoEncoder No webcam found, wait to start the video "
                          "encoder", (void*)this);
        return;
    }
    session->remoteEncoder = CreateEncoder(this, coder);
    if (session->remoteEncoder) session->remoteEncoder->Initialize(camera->format.get());
}

void VideoIo::StopLocalVideoEncoder(const void* context, const char* channelId, int coder)
{
    int count = 0;
    for (WebcamHelper* w = webcams.first; w; w = w->next) count++;
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StopLocalVideoEncoder context=%p channelId=%s coder=%s webcams=%d "
                      "sessions=%p", (void*)this, context, channelId ? channelId : "-", CoderText(coder), count,
                      (void*)session);
    if (session) {
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StopLocalVideoEncoder context %p channelId (%s) device=(%s)",
                          (void*)this, context, session->channelId ? session->channelId : "-",
                          session->deviceId ? session->deviceId : "-");
        DeleteSession();
    }
    for (WebcamHelper* w = webcams.first; w; w = w->next) {
        if (!w->Running() || !w->webcam) continue;
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StopLocalVideoEncoder webcam still running but no "
                          "LocalVideoStream session (%s)", (void*)this, w->Id() ? w->Id() : "-");
        w->webcam->Stop();
        w->format.reset();
    }
}

void VideoIo::MediaEncoderCloseResult(IMediaEncoder* encoder)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::MediaEncoderCloseResult encoder=%p deleted=%p reconfigure=%d "
                      "remoteVideoRunning=%d", (void*)this, (void*)encoder, (void*)encoder, 0, remoteVideoRunning);
    if (encoder == closingSharingEncoder) {
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::MediaEncoderCloseResult appSharingEncoder=%p", (void*)this,
                          (void*)encoder);
        closingSharingEncoder = nullptr;
    } else if (session) {
        if (encoder == session->closingLocalEncoder) session->closingLocalEncoder = nullptr;
        if (encoder == session->closingRemoteEncoder) {
            session->closingRemoteEncoder = nullptr;
            remoteVideoRunning = false;
        }
    }
    orphanEncoders.erase(std::remove(orphanEncoders.begin(), orphanEncoders.end(), encoder), orphanEncoders.end());
    delete encoder;
    TryClose();
}

void VideoIo::EncodeLocal(WebcamHelper* camera, const void* data, unsigned len, unsigned timestamp,
                          unsigned duration, const VideoFormat* f)
{
    IMediaEncoder* encoder = session->localEncoder;
    const bool reduce = settings && settings->flag2 && session->remoteEncoder;
    std::vector<byte> reduced;
    VideoFormat reducedFormat;
    // 24-bit and packed 4:2:2 frames reach the local encoder only shrunk (and as I420) while
    // the remote encoder takes the full ones.
    if (reduce && (f->format == VIDEO_FORMAT_RGB24 || f->format == VIDEO_FORMAT_YUV422)) {
        if (!CameraShrinkToI420((const byte*)data, len, *f, &reduced, &reducedFormat)) {
            InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::WebcamSample frame of %u bytes too small to shrink "
                              "(%dx%d stride=%d format=%d)", (void*)this, len, f->width, f->height, f->stride,
                              f->format);
            return;
        }
        data = reduced.data();
        len = (unsigned)reduced.size();
        f = &reducedFormat;
    }
    // A frame in another pixel format is never read as I420.
    if (f->format != VIDEO_FORMAT_I420) {
        InstanceLogPrintf(log, logVideoIo, "Wrong format (expected YUV) (%d,%d != %d)", f->format, 0,
                          VIDEO_FORMAT_I420);
        return;
    }
    if (reduce) {
        if (!session->localEncoderReady) encoder->Initialize(f);
    } else {
        if (!camera->Running()) return;
        if (!session->localEncoderReady) encoder->Initialize(camera->format.get());
    }
    session->localEncoderReady = true;
    encoder->EncodeSample(data, (int)len, timestamp, duration, f);
}

void VideoIo::WebcamSample(IWebcam* webcam, const void* data, unsigned len, unsigned timestamp, unsigned duration,
                           const VideoFormat* f)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p,%p)::WebcamSample %p len=%u timestamp=%u duration=%u isSharing=%u "
                      "videoSession=%p", (void*)this, (void*)webcamProvider, (void*)webcam, len, timestamp, duration,
                      isSharing, (void*)session);
    if (isSharing || !f || !data) return;
    WebcamHelper* camera = FindWebcam(webcam);
    if (!camera || !session || !session->deviceId || !Same(camera->Id(), session->deviceId)) return;
    captureClock.Taken(timestamp, MsClock());
    if (session->localEncoder) EncodeLocal(camera, data, len, timestamp, duration, f);
    if (!camera->Running()) return;
    bool mixed = false;
    const MixSource own = {data, len, f};
    for (VideoIoChannel* c = channels.first; c; c = c->next) {
        if (c->conference && !c->PriorityChannelId()) {
            bool any = false;
            for (::ConferenceSample* s = conferenceSamples.first; s; s = s->next) {
                if (s->channel == c) continue;
                const MixSource other = {s->data.data(), s->data.size(), &s->format};
                c->Mix(own, &other, timestamp, duration);
                any = true;
            }
            if (!any) c->Mix(own, nullptr, timestamp, duration);
            mixed = true;
        }
        if (!session->localEncoder && f->format == VIDEO_FORMAT_CODED && c->ConnType() != VIDEO_CONN_REMOTE_VIDEO_STREAM) {
            if (c->ConnType() == VIDEO_CONN_LOCAL_VIDEO_STREAM || !session->remoteEncoder)
                c->VideoSample(data, (int)len, timestamp, duration, 1);
            else
                InstanceLogPrintf(log, logVideoIo, "To be implemented! Webcam sample is already encoded but remote "
                                  "video codec is different!");
        }
    }
    if (session->remoteEncoder && !mixed) {
        if (f->format != VIDEO_FORMAT_I420) return;
        session->remoteEncoder->EncodeSample(data, (int)len, timestamp, duration, f);
    }
}

void VideoIo::EncodeResult(IMediaEncoder* encoder, const void* data, int len, u32 timestamp, u32 duration)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::EncodeResult encoder=%p buf=%p len=%d timestamp=%u duration=%u "
                      "ts=%d", (void*)this, (void*)encoder, data, len, timestamp, duration, 0);
    if (isSharing) {
        for (VideoIoChannel* c = channels.first; c; c = c->next)
            if (c->ConnType() != VIDEO_CONN_REMOTE_VIDEO_STREAM) c->VideoSample(data, len, timestamp, duration, 2);
        if (RemoteSharingSink()) remoteMediaAppSharing->EncodeResult(encoder, data, len, timestamp, duration);
        return;
    }
    if (!session || !encoder || (encoder != session->localEncoder && encoder != session->remoteEncoder)) return;
    const bool remote = encoder == session->remoteEncoder;
    for (VideoIoChannel* c = channels.first; c; c = c->next) {
        if (c->conference || c->ConnType() == VIDEO_CONN_REMOTE_VIDEO_STREAM) continue;
        if (!session->remoteEncoder) {
            c->VideoSample(data, len, timestamp, duration, 1);
            continue;
        }
        if ((remote && c->ConnType() == VIDEO_CONN_REMOTE_RTP) ||
            (!remote && c->ConnType() == VIDEO_CONN_LOCAL_VIDEO_STREAM)) {
            c->VideoSample(data, len, timestamp, duration, 1);
            return;
        }
    }
}

void VideoIo::RefreshKeyFrames()
{
    if (!session) return;
    if (session->localEncoder || session->remoteEncoder) {
        if (session->localEncoder) session->localEncoder->FullIntraRequest();
        if (session->remoteEncoder) session->remoteEncoder->FullIntraRequest();
    } else {
        for (WebcamHelper* w = webcams.first; w; w = w->next)
            if (w->Running() && w->webcam) w->webcam->FullIntraRequest();
    }
    refreshTimer->Start(kRefreshMs);
}

void VideoIo::FullIntraRequest(VideoIoChannel* channel)
{
    int count = 0;
    for (WebcamHelper* w = webcams.first; w; w = w->next) count++;
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::FullIntraRequest webcams=%d appSharing=%u ch=%p videoSession=%p "
                      "(%p,%p)", (void*)this, count, isSharing, (void*)channel, (void*)session,
                      session ? (void*)session->localEncoder : nullptr, session ? (void*)session->remoteEncoder : nullptr);
    if (isSharing && sharingEncoder) sharingEncoder->FullIntraRequest();
    if (!session) return;
    if (session->localEncoder || session->remoteEncoder) {
        if (session->localEncoder) session->localEncoder->FullIntraRequest();
        if (session->remoteEncoder) session->remoteEncoder->FullIntraRequest();
        return;
    }
    for (WebcamHelper* w = webcams.first; w; w = w->next)
        if (w->Running() && w->webcam) w->webcam->FullIntraRequest();
}

void VideoIo::Add(VideoIoChannel* channel)
{
    int count = 0;
    for (VideoIoChannel* c = channels.first; c; c = c->next) count++;
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::Add %p channels=%d type=%d", (void*)this, (void*)channel, count,
                      channel->ConnType());
    FullIntraRequest(channel);
    bool pair = false;
    for (VideoIoChannel* e = channels.first; e; e = e->next) {
        if (e->ConnType() == VIDEO_CONN_REMOTE_RTP && channel->ConnType() == VIDEO_CONN_REMOTE_RTP) {
            e->conference = true;
            pair = true;
            continue;
        }
        if (!Same(e->ChannelId(), channel->ChannelId()) || e->ConnType() == VIDEO_CONN_LOCAL_VIDEO_STREAM ||
            channel->ConnType() == VIDEO_CONN_LOCAL_VIDEO_STREAM)
            continue;
        if (e->Coder() != channel->Coder()) {
            if (e->ConnType() == VIDEO_CONN_REMOTE_RTP) e->decodeStream = true;
            else channel->decodeStream = true;
        } else if (e->ConnType() == VIDEO_CONN_REMOTE_RTP && channel->ConnType() == VIDEO_CONN_REMOTE_VIDEO_STREAM) {
            e->FullIntraRequest();
        }
    }
    channels.push_back(channel);
    if (pair) channel->conference = true;
    refreshTimer->Start(kFirstRefreshMs);
}

void VideoIo::DeleteSample(VideoIoChannel* channel)
{
    for (::ConferenceSample *s = conferenceSamples.first, *next; s; s = next) {
        next = s->next;
        if (s->channel == channel) delete s;
    }
}

void VideoIo::Remove(VideoIoChannel* channel)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::Remove=%p front=%p isSharing=%u type=%d", (void*)this,
                      (void*)channel, (void*)channels.first, isSharing, channel->ConnType());
    int others = 0;
    VideoIoChannel* last = nullptr;
    for (VideoIoChannel* c = channels.first; c; c = c->next)
        if (c != channel && c->ConnType() == VIDEO_CONN_REMOTE_RTP) {
            others++;
            last = c;
        }
    channel->conference = false;
    DeleteSample(channel);
    static_cast<vstd::listElement<VideoIoChannel>*>(channel)->remove();
    if (others == 0) {
        remoteVideoRunning = false;
        remoteVideoPriorityCount = 0;
        if (isSharing) UnshareAllApplications(nullptr);
    } else if (others == 1) {
        last->conference = false;
        if (!last->HasRemoteVideoPriority()) remoteVideoPriorityCount = 0;
        last->SetPriorityChannelId(nullptr);
    }
    TryClose();
}

void VideoIo::RtpRecv(VideoIoChannel* channel, const u8* data, size_t len, u32 timestamp, int seqDiff, bool marker)
{
    int count = 0;
    for (VideoIoChannel* c = channels.first; c; c = c->next) count++;
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::RtpRecv(%p) isSharing=%u conference=%d len=%d containers=%p "
                      "channels=%d remoteVideoPriority=%d", (void*)this, (void*)channel, isSharing, channel->conference,
                      (int)len, nullptr, count, remoteVideoPriorityCount);
    if (!isSharing && channel->conference && (!FirstRunning() || channel->HasRemoteVideoPriority())) {
        for (VideoIoChannel* c = channels.first; c; c = c->next)
            if (c != channel && c->ConnType() == VIDEO_CONN_REMOTE_RTP && !Same(c->ChannelId(), channel->ChannelId()) &&
                c->Coder() == channel->Coder())
                c->RtpForward(data, len, timestamp, seqDiff, marker);
    }
    for (VideoIoChannel* c = channels.first; c; c = c->next)
        if (c != channel && Same(c->ChannelId(), channel->ChannelId()) && c->Coder() == channel->Coder() &&
            c->ConnType() == VIDEO_CONN_REMOTE_VIDEO_STREAM) {
            c->RtpForward(data, len, timestamp, seqDiff, marker);
            break;
        }
}

void VideoIo::ConferenceSample(VideoIoChannel* channel, const void* data, int len, u32 timestamp, u32 duration,
                               const VideoFormat* format)
{
    if (isSharing) {
        DeleteSample(channel);
        return;
    }
    if (FirstRunning()) {
        DeleteSample(channel);
        if (!data || len <= 0) return;
        ::ConferenceSample* s = new ::ConferenceSample;
        s->channel = channel;
        s->data.assign((const byte*)data, (const byte*)data + len);
        s->timestamp = timestamp;
        s->duration = duration;
        s->format = *format;
        conferenceSamples.push_back(s);
        return;
    }
    for (VideoIoChannel* c = channels.first; c; c = c->next)
        if (c != channel && c->Coder() != channel->Coder() && c->ConnType() == VIDEO_CONN_REMOTE_RTP) {
            c->Transcoding(data, len, timestamp, duration, format);
            return;
        }
}

void VideoIo::Transcode(VideoIoChannel* channel, const void* data, int len, u32 timestamp, u32 duration,
                        const VideoFormat* format)
{
    for (VideoIoChannel* c = channels.first; c; c = c->next)
        if (c != channel && Same(c->ChannelId(), channel->ChannelId()) &&
            c->ConnType() == VIDEO_CONN_REMOTE_VIDEO_STREAM) {
            c->Transcoding(data, len, timestamp, duration, format);
            return;
        }
}

void VideoIo::RemoteVideoPriority(void* context, const char* channelId, bool on)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::RemoteVideoPriority context=%p ch=(%s) on=(%d) "
                      "remoteVideoPriority=(%d)", (void*)this, context, channelId ? channelId : "-", on,
                      remoteVideoPriorityCount);
    remoteVideoPriorityCount += on ? 1 : -1;
    for (VideoIoChannel* c = channels.first; c; c = c->next) {
        if (c->ConnType() != VIDEO_CONN_REMOTE_RTP || !c->ChannelId()) continue;
        if (Same(c->ChannelId(), channelId)) c->RemoteVideoPriority(on);
        else c->SetPriorityChannelId(on ? channelId : nullptr);
    }
}
