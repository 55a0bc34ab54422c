#include "video/video_decoder.h"

#include "media/media_names.h"
#include "media_io/video_format.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "video/rtp/h264_depacketizer.h"
#include "video/rtp/vp8_depacketizer.h"
#include "video/video_transcoder.h"

namespace {
const u64 logVideo = LOG_FLAG_VIDEO;
}

VideoDecoder::VideoDecoder(IoMux* mux, UMediaDecoder* user, IInstanceLog* log, int coder, const char* name)
    : log(log), name(name), user(user), coder(coder),
      transcoder(CreateVideoTranscoder(mux, this, log, coder, CODEC_RAW))
{
}

VideoDecoder::~VideoDecoder()
{
    delete transcoder;
}

void VideoDecoder::Recv(const void* payload, int len, u32 timestamp, i16 seqDiff, bool marker)
{
    depacketizer->Recv((const byte*)payload, len, timestamp, seqDiff, marker);
}

void VideoDecoder::DecodeFrame(const void* data, int len, u32 timestamp)
{
    if (!closing) transcoder->Transcode(data, len, timestamp, 0, 0, 0, 0, 0, 0);
}

// A frame after a gap carries it, so that decoding waits for the next key frame instead of
// showing pictures built on a missing reference.
void VideoDecoder::FrameComplete(const byte* data, int len, u32 timestamp, bool afterGap)
{
    if (!closing) transcoder->Transcode(data, len, timestamp, 0, afterGap ? 1 : 0, 0, 0, 0, 0);
}

void VideoDecoder::Close()
{
    if (closing) return;
    closing = true;
    transcoder->Close();
}

void VideoDecoder::TranscodeResult(IMediaTranscoder*, const void* data, int len, u32 timestamp, u32 duration, i16,
                                   int width, int height, int stride, u32)
{
    VideoFormat f{};
    f.planeWidth = f.width = width;
    f.planeHeight = f.height = height;
    f.stride = stride;
    f.frameSize = height * (stride + stride / 2);
    f.hd = width >= 1080 || height >= 960;
    f.bitrateKbps = f.hd ? 700 : 350;
    f.bitrate = f.bitrateKbps * 1000;
    f.appSharing = 0;
    f.format = VIDEO_FORMAT_I420;
    f.screenSource = 0;
    f.fpsNum = 15;
    f.fpsDen = 1;
    bool wide = (i64)width * 9 == (i64)height * 16;
    f.aspectX = wide ? 16 : 4;
    f.aspectY = wide ? 9 : 3;
    user->DecodeResult(this, data, len, timestamp, duration, &f);
}

void VideoDecoder::TranscoderSlotResult(IMediaTranscoder*, bool taken)
{
    if (!closing) user->MediaDecoderSlotResult(this, taken);
}

void VideoDecoder::TranscoderCloseResult(IMediaTranscoder*)
{
    delete transcoder;
    transcoder = nullptr;
    user->MediaDecoderCloseResult(this);
}

VideoDecoderH264::VideoDecoderH264(IoMux* mux, UMediaDecoder* user, IInstanceLog* log)
    : VideoDecoder(mux, user, log, CODEC_H264, "VideoDecoderH264")
{
    Attach(new H264Depacketizer(this, log, this));
    InstanceLogPrintf(log, logVideo, "VideoDecoderH264(%p)::VideoDecoderH264", (void*)this);
}

VideoDecoderH264::~VideoDecoderH264()
{
    InstanceLogPrintf(log, logVideo, "VideoDecoderH264(%p)::~VideoDecoderH264", (void*)this);
}

VideoDecoderVPX::VideoDecoderVPX(IoMux* mux, UMediaDecoder* user, IInstanceLog* log, bool vp9)
    : VideoDecoder(mux, user, log, vp9 ? CODEC_VP9 : CODEC_VP8, "VideoDecoderVPX")
{
    Attach(new Vp8Depacketizer(this, log, this));
    InstanceLogPrintf(log, logVideo, "VideoDecoderVPX(%p)::VideoDecoderVPX", (void*)this);
}

VideoDecoderVPX::~VideoDecoderVPX()
{
    InstanceLogPrintf(log, logVideo, "VideoDecoderVPX(%p)::~VideoDecoderVPX", (void*)this);
}
