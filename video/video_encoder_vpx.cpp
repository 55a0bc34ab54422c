#include "video/video_encoder_vpx.h"

#include "media/media_names.h"
#include "media_io/video_format.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "video/video_transcoder.h"

namespace {

const u64 logVideo = LOG_FLAG_VIDEO;

u16 Be16(const byte* p)
{
    return (u16)(p[0] << 8 | p[1]);
}

} // namespace

VideoEncoderVPX::VideoEncoderVPX(IoMux* mux, UMediaEncoder* user, IInstanceLog* log, bool vp9)
    : user(user), log(log),
      transcoder(CreateVideoTranscoder(mux, this, log, CODEC_RAW, vp9 ? CODEC_VP9 : CODEC_VP8)),
      vp9(vp9), keyFrameHoldOff(mux, this), qualityTimer(mux, this)
{
}

VideoEncoderVPX::~VideoEncoderVPX()
{
    InstanceLogPrintf(log, logVideo, "VideoEncoderVPX(%p)::~VideoEncoderVPX", (void*)this);
    keyFrameHoldOff.Cancel();
    qualityTimer.Cancel();
    delete transcoder;
}

bool VideoEncoderVPX::Initialize(const VideoFormat* f)
{
    appSharing = f->appSharing != 0;
    boundsApplied = appSharing;
    qMin = appSharing ? 12 : 4;
    qMax = appSharing ? 45 : 63;
    InstanceLogPrintf(log, logVideo,
                      "VideoEncoderVPX(%p)::Initialize (%s) resolution=%dx%d stride=%d format=%d fps=%d bitrate=%d "
                      "appSharing=%d",
                      (void*)this, vp9 ? "vp9" : "vp8", f->width, f->height, f->stride, f->format,
                      f->fpsDen ? f->fpsNum / f->fpsDen : 0, f->bitrateKbps, appSharing);
    return true;
}

void VideoEncoderVPX::AddHistory(u32 timestamp, int size)
{
    sizes[next] = size;
    if (lastTimestamp != 0) intervals[next] = (i32)(timestamp - lastTimestamp);
    lastTimestamp = timestamp;
    next = next == historySize - 1 ? 0 : next + 1;
}

bool VideoEncoderVPX::MayEncode() const
{
    i64 windowMs = 0, windowBytes = 0;
    int i = next == 0 ? historySize - 1 : next - 1;
    for (int taken = 0; taken < historySize && windowMs < 1000; taken++) {
        windowMs += intervals[i];
        windowBytes += sizes[i];
        i = i == 0 ? historySize - 1 : i - 1;
    }
    i64 allMs = 0, allBytes = 0;
    for (int k = 0; k < historySize; k++) {
        allMs += intervals[k];
        allBytes += sizes[k];
    }
    bool rateLow = allMs == 0 || allBytes * 8 / allMs <= 1250;
    return rateLow || windowBytes <= (i64)byteBudget * 3 / 2;
}

void VideoEncoderVPX::LimitByLastKeyFrame()
{
    struct Limit {
        i32 below;
        u32 qMin;
        u32 qMax;
    };
    static const Limit limits[] = {{50000, 42, 50}, {60000, 47, 53}, {70000, 50, 57}, {80000, 54, 61}};
    for (const Limit& l : limits) {
        if (lastKeyFrameSize < l.below) {
            if (qMin > l.qMin) {
                qMin = l.qMin;
                qMax = l.qMax;
            }
            return;
        }
    }
    qMin = 60;
    qMax = 63;
}

void VideoEncoderVPX::EncodeSample(const void* data, int len, u32 timestamp, u32 duration, const VideoFormat* f)
{
    if (closing) return;
    if (!data || !f) {
        forceKeyFrame = false;
        return;
    }
    byteBudget = f->bitrateKbps * 125;
    u32 flags = 0;
    if (!appSharing) {
        flags = forceKeyFrame ? 1 : 0;
        forceKeyFrame = false;
    }
    else {
        if (!MayEncode()) {
            AddHistory(timestamp, 0);
            return;
        }
        flags = boundsApplied ? 4 : 0;
        boundsApplied = true;
        if (forceKeyFrame) {
            flags |= 1;
            InstanceLogPrintf(log, logVideo, "VideoEncoderVPX(%p)::EncodeSample keyframe flags=%d last=%d q=%d,%d",
                              (void*)this, (int)flags, lastKeyFrameSize, (int)qMin, (int)qMax);
            forceKeyFrame = false;
            LimitByLastKeyFrame();
            qualityStep = 5000;
            qualityTimer.Start(5000);
        }
    }
    transcoder->Transcode(data, len, timestamp, duration, 0, f->width, f->height, f->stride,
                          flags | (qMin & 0x3f) << 4 | (qMax & 0x3f) << 10 | (u32)f->bitrateKbps << 16);
}

void VideoEncoderVPX::TranscodeResult(IMediaTranscoder*, const void* data, int len, u32 timestamp, u32 duration, i16,
                                      int, int, int, u32 flags)
{
    if (appSharing) {
        if (flags & 1) {
            InstanceLogPrintf(log, logVideo, "VideoEncoderVP8(%p)::EncodeSample (%s) len=%d q=%d,%d", (void*)this,
                              "KEYFRAME!", len, (int)qMin, (int)qMax);
            lastKeyFrameSize = len;
        }
        AddHistory(timestamp, len);
        if (len <= 1999) {
            if (qMin >= 41) qMin--;
            if (qMax >= 53) qMax--;
        }
    }
    user->EncodeResult(this, data, len, timestamp, duration);
}

void VideoEncoderQualityTimer::TimerOnTimeout(ITimer*)
{
    encoder->QualityTimeout();
}

void VideoEncoderVPX::QualityTimeout()
{
    struct Step {
        u32 step;
        u32 qMin;
        u32 qMax;
        bool key;
    };
    static const Step steps[] = {{5000, 50, 60, false}, {7500, 40, 55, false}, {10000, 25, 50, true},
                                 {12500, 15, 45, true}, {15000, 20, 40, true},  {17500, 20, 30, true}};
    for (const Step& s : steps) {
        if (s.step != qualityStep) continue;
        qMin = s.qMin;
        qMax = s.qMax;
        boundsApplied = false;
        if (s.key) forceKeyFrame = true;
        if (s.step == 17500) return;
        break;
    }
    qualityStep += 2500;
    qualityTimer.Start(qualityStep);
}

bool VideoEncoderVPX::FullIntraRequest()
{
    if (appSharing)
        InstanceLogPrintf(log, logVideo, "VideoEncoderVPX(%p)::FullIntraRequest vp9=%d forceKeyFrame=%d appSharing=%d "
                          "running=%d", (void*)this, vp9, forceKeyFrame, appSharing, keyFrameHoldOff.IsRunning());
    keyFrameHoldOff.Request(appSharing ? KeyFrameHoldOff::sharingMs : KeyFrameHoldOff::cameraMs);
    return true;
}

void VideoEncoderVPX::KeyFrameDue()
{
    forceKeyFrame = true;
}

void VideoEncoderVPX::KeyFrameSequences(const void* record)
{
    if (!record) return;
    const byte* p = (const byte*)record;
    u32 len = (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
    keyFrameLastSeq = Be16(p + 4);
    keyFrameFirstSeq = Be16(p + 6);
    InstanceLogPrintf(log, logVideo, "VideoEncoderVPX(%p)::KeyFrameSequences len=%d %d -> %d", (void*)this, (int)len,
                      keyFrameFirstSeq, keyFrameLastSeq);
}

void VideoEncoderVPX::RtpNackMessage(const void* nackItem)
{
    if (!nackItem) return;
    const byte* p = (const byte*)nackItem;
    u32 pid = Be16(p);
    u32 blp = Be16(p + 2);
    u32 first = keyFrameFirstSeq;
    u32 last = keyFrameLastSeq;
    InstanceLogPrintf(log, logVideo, "VideoEncoderVPX(%p)::RtpNackMessage seq=%d bitmask=%x (%d -> %d)", (void*)this,
                      (int)pid, blp, (int)first, (int)last);
    if (first == last) return;
    auto inRange = [&](u32 seq) { return first < last ? seq >= first && seq <= last : seq >= first || seq <= last; };
    bool lost = first < last ? inRange(pid) : (pid >= first || pid <= last);
    for (u32 i = 0; i < 16 && !lost; i++) {
        if (!(blp >> i & 1)) continue;
        u32 seq = pid + 1 + i;  // no 16-bit wrap
        lost = first < last ? inRange(seq) : seq >= first;
    }
    if (lost) FullIntraRequest();
}

void VideoEncoderVPX::PacketLostIndication()
{
    InstanceLogPrintf(log, logVideo, "VideoEncoderVPX(%p)::PacketLostIndication", (void*)this);
}

int VideoEncoderVPX::GetCoder()
{
    return vp9 ? CODEC_VP9 : CODEC_VP8;
}

void VideoEncoderVPX::Close()
{
    if (closing) return;
    closing = true;
    transcoder->Close();
}

void VideoEncoderVPX::TranscoderSlotResult(IMediaTranscoder*, bool taken)
{
    if (!closing) user->MediaEncoderSlotResult(this, taken);
}

void VideoEncoderVPX::TranscoderCloseResult(IMediaTranscoder*)
{
    delete transcoder;
    transcoder = nullptr;
    user->MediaEncoderCloseResult(this);
}
