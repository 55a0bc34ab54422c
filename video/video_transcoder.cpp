#include "video/video_transcoder.h"

#include <algorithm>
#include <deque>

#include "media/codec_facts.h"
#include "media_io/video_format.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/iomux.h"

namespace {

const u64 logVideo = LOG_FLAG_VIDEO;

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

IMediaTranscoder* CreateVideoTranscoder(IoMux* mux, UMediaTranscoder* user, IInstanceLog* log, int fromCoder,
                                        int toCoder)
{
    return new VideoTranscoder(mux, user, log, fromCoder, toCoder);
}

VideoTranscoder::VideoTranscoder(IoMux* mux, UMediaTranscoder* user, IInstanceLog* log, int fromCoder, int toCoder)
    : user(user), log(log), fromCoder(fromCoder), toCoder(toCoder),
      posts(mux, this, {"VideoTranscoder", this, log, logVideo})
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
    InstanceLogPrintf(next->log, logVideo, "VideoTranscoder::ReleaseSlot slot %d to a waiting transcoder %p", i,
                      (void*)next);
    next->posts.Post(slotTaken);
}

void VideoTranscoder::PostedCall(unsigned call)
{
    if (!closed) user->TranscoderSlotResult(this, call == slotTaken);
}

void VideoTranscoder::FinalClose()
{
    user->TranscoderCloseResult(this);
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
            InstanceLogPrintf(log, logVideo, "VideoTranscoder::Transcode out of transcoders");
            posts.Post(slotWaiting);
        }
    }
    if (slot == tableFull || !requests) return;
    // A frame without data would read as the end request.
    if (!data) return;
    requests->VideoTranscode(slot, timestamp, duration, seqDiff, data, (u32)(len > 0 ? len : 0), (u32)width,
                             (u32)height, (u32)stride, flags, TranscodingCodeOf(fromCoder), TranscodingCodeOf(toCoder));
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
        posts.Request();
        return;
    }
    requests->VideoTranscode(slot, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, TranscodingCodeOf(fromCoder), TranscodingCodeOf(toCoder));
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
    // The session's end is a result of the loop's own pass: the close runs now, or after a slot
    // report still posted.
    t->posts.Force();
}
