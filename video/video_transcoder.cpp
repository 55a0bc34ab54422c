#include "video/video_transcoder.h"

#include <algorithm>
#include <deque>

#include "media_io/video_format.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"

namespace {

VideoTranscoder* table[VideoTranscoder::slots];
// Transcoders that found every slot taken, in the order they asked.
std::deque<VideoTranscoder*> waiting;
UVideoTranscodeRequests* requests;

void StopWaiting(VideoTranscoder* t)
{
    waiting.erase(std::remove(waiting.begin(), waiting.end(), t), waiting.end());
}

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
    if (slot >= 0 && slot < slots && table[slot] == this) ReleaseSlot(slot);
    StopWaiting(this);
}

void VideoTranscoder::ReleaseSlot(int i)
{
    table[i] = nullptr;
    if (waiting.empty()) return;
    VideoTranscoder* next = waiting.front();
    waiting.pop_front();
    table[i] = next;
    next->slot = i;
    InstanceLogPrintf(next->log, 0x20000000, "VideoTranscoder::ReleaseSlot slot %d to a waiting transcoder %p", i,
                      (void*)next);
    next->PostSlotResult(true);
}

void VideoTranscoder::PostSlotResult(bool taken)
{
    mux->PostExec(static_cast<UIoExecSubclass<VideoTranscoderSlot>*>(this), taken ? this : nullptr);
}

void VideoTranscoder::IoExec(VideoTranscoderSlot*, void* data)
{
    if (!closed) user->TranscoderSlotResult(this, data != nullptr);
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
            waiting.push_back(this);
            InstanceLogPrintf(log, 0x20000000, "VideoTranscoder::Transcode out of transcoders");
            PostSlotResult(false);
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
    closed = true;
    StopWaiting(this);
    if (slot >= 0 && slot < slots && !requests) {
        ReleaseSlot(slot);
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
    t->slot = VideoTranscoder::noSlot;
    VideoTranscoder::ReleaseSlot(slot);
    t->user->TranscoderCloseResult(t);
}
