#include "video/video_encoder_h264.h"

#include "media/media_names.h"
#include "media_io/video_format.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "video/video_transcoder.h"

namespace {
const u64 logVideo = LOG_FLAG_VIDEO;
}

VideoEncoderH264::VideoEncoderH264(IoMux* mux, UMediaEncoder* user, IInstanceLog* log)
    : user(user), log(log), keyFrameHoldOff(mux, this),
      transcoder(CreateVideoTranscoder(mux, this, log, CODEC_RAW, CODEC_H264))
{
}

VideoEncoderH264::~VideoEncoderH264()
{
    InstanceLogPrintf(log, logVideo, "VideoEncoderH264(%p)::~VideoEncoderH264", (void*)this);
    delete transcoder;
}

bool VideoEncoderH264::Initialize(const VideoFormat* f)
{
    InstanceLogPrintf(log, logVideo,
                      "VideoEncoderH264(%p)::Initialize (%s) resolution=%dx%d stride=%d format=%d fps=%d bitrate=%d",
                      (void*)this, "H264", f->width, f->height, f->stride, f->format,
                      f->fpsDen ? f->fpsNum / f->fpsDen : 0, f->bitrateKbps);
    return true;
}

void VideoEncoderH264::EncodeSample(const void* data, int len, u32 timestamp, u32 duration, const VideoFormat* f)
{
    if (closing) return;
    if (data && f) {
        u32 key = requests != served ? 1 : 0;
        transcoder->Transcode(data, len, timestamp, duration, 0, f->width, f->height, f->stride,
                              (u32)f->bitrateKbps << 16 | key);
    }
    served = requests;
}

bool VideoEncoderH264::FullIntraRequest()
{
    InstanceLogPrintf(log, logVideo, "VideoEncoderH264(%p)::FullIntraRequest", (void*)this);
    keyFrameHoldOff.Request(KeyFrameHoldOff::cameraMs);
    return true;
}

int VideoEncoderH264::GetCoder()
{
    return CODEC_H264;
}

void VideoEncoderH264::Close()
{
    if (closing) return;
    closing = true;
    transcoder->Close();
}

void VideoEncoderH264::TranscodeResult(IMediaTranscoder*, const void* data, int len, u32 timestamp, u32 duration,
                                       i16, int, int, int, u32)
{
    user->EncodeResult(this, data, len, timestamp, duration);
}

void VideoEncoderH264::TranscoderSlotResult(IMediaTranscoder*, bool taken)
{
    if (!closing) user->MediaEncoderSlotResult(this, taken);
}

void VideoEncoderH264::TranscoderCloseResult(IMediaTranscoder*)
{
    delete transcoder;
    transcoder = nullptr;
    user->MediaEncoderCloseResult(this);
}
