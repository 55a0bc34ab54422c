#include "video/video_transcoder.h"

#include "media_io/video_format.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"

namespace {

VideoTranscoder* table[VideoTranscoder::slots];
UVideoTranscodeRequests* requests;

} // namespace

void VideoTranscoderSetRequests(UVideoTranscodeRequests* r)
{
    requests = r;
}

IMediaTranscoder* IMediaTranscoder::Create(IoMux* mux, UMediaTranscoder* user, IInstanceLog* log, int fromCoder,
                                           int toCoder)
{
    return new VideoTranscoder(mux, user, log, fromCoder, toCoder);
}

VideoTranscoder::VideoTranscoder(IoMux* mux, UMediaTranscoder* user, IInstanceLog* log, int fromCoder, int toCoder)
    : mux(mux), user(user), log(log), fromCoder(fromCoder), toCoder(toCoder)
{
}

VideoTranscoder::~VideoTranscoder()
{
    // A transcoder deleted without its close answered must not receive results any more.
    if (slot >= 0 && slot < slots && table[slot] == this) table[slot] = nullptr;
}

int VideoTranscoder::PlatformCode(int coder)
{
    if (coder == VIDEO_CODER_H264) return 2;
    if (coder == VIDEO_CODER_VP8) return 1;
    return 0;
}

void VideoTranscoder::Transcode(const void* data, int len, u32 timestamp, u32 duration, i16 seqDiff, int width,
                                int height, int stride, u32 flags)
{
    if (slot == noSlot) {
        for (int i = 0; i < slots && slot == noSlot; i++) {
            if (!table[i]) {
                table[i] = this;
                slot = i;
            }
        }
        if (slot == noSlot) {
            slot = tableFull;
            InstanceLogPrintf(log, 0x20000000, "VideoTranscoder::Transcode out of transcoders");
        }
    }
    if (slot == tableFull || !requests) return;
    // A frame without data would read as the end request.
    if (!data) return;
    requests->VideoTranscode(slot, timestamp, duration, seqDiff, data, (u32)(len > 0 ? len : 0), (u32)width,
                             (u32)height, (u32)stride, flags, PlatformCode(fromCoder), PlatformCode(toCoder));
}

void VideoTranscoder::Close()
{
    if (slot >= 0 && slot < slots && !requests) {
        table[slot] = nullptr;
        slot = noSlot;
    }
    if (slot == noSlot || slot == tableFull) {
        mux->PostExec(static_cast<UIoExecSubclass<VideoTranscoderClose>*>(this), nullptr);
        return;
    }
    requests->VideoTranscode(slot, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, PlatformCode(fromCoder), PlatformCode(toCoder));
}

void VideoTranscoder::IoExec(VideoTranscoderClose*, void*)
{
    user->TranscoderCloseResult(this);
}

void VideoTranscoderResult(int slot, u32 timestamp, u32 duration, i16 seqDiff, u32 len, const void* data, u32 width,
                           u32 height, u32 stride, u32 flags)
{
    if (slot < 0 || slot >= VideoTranscoder::slots || !table[slot]) return;
    VideoTranscoder* t = table[slot];
    if (data) {
        t->user->TranscodeResult(t, data, (int)len, timestamp, duration, seqDiff, (int)width, (int)height,
                                 (int)stride, flags);
        return;
    }
    table[slot] = nullptr;
    t->slot = VideoTranscoder::noSlot;
    t->user->TranscoderCloseResult(t);
}
