// The endpoint's life, its receive path and its supervision timers.
#include "video/rtp/video_endpoint.h"

#include <cstdlib>
#include <cstring>

#include "media/codec_facts.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/wire/byte_reader.h"
#include "video/rtp/h264_nal.h"
#include "video/rtp/vp8_depacketizer.h"

VideoChunk::~VideoChunk()
{
    free(buf);
}

VideoEndpoint::VideoEndpoint(IoMux* iomux, int coder, UMediaEndpoint* user, IInstanceLog* log)
    : coder((u32)coder),
      payload(VideoPayloadOf(this->coder)),
      keyFrameTimer(iomux, this),
      pacingTimer(iomux, this),
      user(user),
      log(log),
      lossTimer(iomux, this)
{
    keyFrameTimer.Start(keyFrameInterval);
}

VideoEndpoint::~VideoEndpoint()
{
    if (recvBytes != 0) {
        u64 duration = lastRecvTime - firstRecvTime;
        Debug::Instance()->Printf("VideoEndpoint(%p)::VideoEndpoint stats seq=%d ooo(%d)=%d lost(%d)=%d bitrate(%d,%d)=%d kbps",
                         (void*)this, (int)recvPackets, (int)oooEvents, oooSum, (int)lossEvents, lostSum,
                         (int)recvBytes, (int)duration, duration ? (int)((u64)recvBytes * 8 / duration) : 0);
    }
    free(sps);
    free(pps);
    while (VideoChunk* c = chunks.first) delete c;
}

void VideoEndpoint::Recv(const byte* data, int len, u32 timestamp, i16 seqDiff, bool marker)
{
    if (len < 0 || (!data && len > 0)) return;
    MarkReceived(seqDiff);
    switch (payload) {
    case VideoPayload::Vp8: RecvVp8(data, len, timestamp, seqDiff, marker, "RecvVp8"); break;
    case VideoPayload::Av1: RecvVp8(data, len, timestamp, seqDiff, marker, "RecvAV1"); break;
    case VideoPayload::H264: RecvH264(data, len, timestamp, seqDiff, marker); break;
    case VideoPayload::None: break;
    }
}

void VideoEndpoint::FrameEnded(const char* name)
{
    if (!lastMarker || dropFrame || !keyFrame) return;
    if (gotKeyFrame <= 3)
        Debug::Instance()->Printf("VideoEndpoint(%p)::%s keyframe len=%d", (void*)this, name, (int)keyFrameLen);
    gotKeyFrame++;
}

bool VideoEndpoint::Vp8KeyFrame(const byte* data, int len)
{
    u32 id = 0;
    int n = Vp8Depacketizer::DescriptorLength(data, len, &id);
    if (n == 0) return false;
    // The start (S) of the first partition (PID 0) whose frame header marks a key frame.
    ByteReader payload(data, (size_t)len);
    u8 descriptor = 0, frameHeader = 0;
    payload.Peek8(&descriptor);
    payload.Skip((size_t)n);
    return (descriptor & 0x17) == 0x10 && payload.Peek8(&frameHeader) && !(frameHeader & 0x01);
}

bool VideoEndpoint::Av1KeyFrame(const byte* data, int len)
{
    // The first packet of a frame (Z clear) that starts a coded video sequence (N), or whose
    // first OBU is a sequence header.
    ByteReader payload(data, len > 0 ? (size_t)len : 0);
    u8 aggregation = 0, b = 0, obuHeader = 0;
    if (len < 2 || !payload.Read8(&aggregation) || (aggregation & 0x80)) return false;
    if (aggregation & 0x08) return true;
    if ((aggregation & 0x30) != 0x10) {
        // The first element carries its length (LEB128) in front.
        while (payload.Read8(&b) && (b & 0x80)) {
        }
    }
    return payload.Peek8(&obuHeader) && ((obuHeader >> 3) & 0x0f) == 1;
}

bool VideoEndpoint::H264KeyFrame(const byte* data, int len)
{
    ByteReader payload(data, len > 0 ? (size_t)len : 0);
    u8 header = 0, fuHeader = 0;
    if (!payload.Read8(&header)) return false;
    switch (H264TypeOf(header)) {
    case kH264StapA: {
        // STAP-A: senders put SPS, PPS and the IDR slice of a key frame into one aggregate.
        u16 n = 0;
        const byte* unit = nullptr;
        while (payload.Remaining() > 2) {
            payload.Read16(&n);
            if (n == 0 || !payload.ReadView(n, &unit)) return false;
            if (H264StartsDecoding(H264TypeOf(unit[0]))) return true;
        }
        return false;
    }
    case kH264FuA:
        // FU-A: only the start fragment names the unit it begins.
        return payload.Read8(&fuHeader) && (fuHeader & 0x80) && H264StartsDecoding(H264TypeOf(fuHeader));
    default: return H264StartsDecoding(H264TypeOf(header));
    }
}

void VideoEndpoint::RecvVp8(const byte* data, int len, u32 timestamp, i16 seqDiff, bool marker, const char* name)
{
    InstanceLogPrintf(log, logFlag,
                      "VideoEndpoint(%p)::%s len=%d ts=%u(%u) rtpMarker=%d,%d dropFrame=%d sequenceNumberDiff=%d",
                      (void*)this, name, len, timestamp, lastTimestamp, lastMarker, marker, dropFrame, seqDiff);
    u64 now = MsClock();
    if (recvPackets == 0) firstRecvTime = now;
    lastRecvTime = now;
    recvPackets++;
    if (seqDiff > 0) {
        lostSum += seqDiff;
        lossEvents++;
    }
    else if (seqDiff < 0) {
        oooSum += seqDiff;
        oooEvents++;
    }
    recvBytes += (u32)len;
    if (timestamp == lastTimestamp) {
        if (seqDiff != 0) dropFrame = true;
    }
    else {
        FrameEnded(name);
        keyFrame = false;
        dropFrame = seqDiff != 0;
        if (!dropFrame && (payload == VideoPayload::Av1 ? Av1KeyFrame(data, len) : Vp8KeyFrame(data, len))) {
            keyFrame = true;
            keyFrameLen = 0;
        }
    }
    lastMarker = marker;
    lastTimestamp = timestamp;
    if (keyFrame) keyFrameLen += (u32)len;
    user->RtpRecv(data, len, timestamp, seqDiff, marker);
}

void VideoEndpoint::RecvH264(const byte* data, int len, u32 timestamp, i16 seqDiff, bool marker)
{
    int type = len > 0 ? H264TypeOf(data[0]) : 0;
    InstanceLogPrintf(log, logFlag,
                      "VideoChannel(%p)::Recv h264 len=%d timestamp=%x!=%x sequenceNumberDiff=%d markers l=%d,a=%d "
                      "dropFrame=%d nalUnitType=%d",
                      (void*)this, len, timestamp, lastTimestamp, seqDiff, lastMarker, marker, dropFrame, type);
    if (timestamp == lastTimestamp) {
        if (seqDiff != 0) dropFrame = true;
    }
    else {
        FrameEnded("RecvH264");
        keyFrame = false;
        dropFrame = seqDiff != 0;
        if (H264KeyFrame(data, len)) {
            InstanceLogPrintf(log, logFlag, "VideoEndpoint(%p)::RecvH264 keyframe", (void*)this);
            keyFrame = true;
            keyFrameLen = 0;
        }
    }
    lastMarker = marker;
    lastTimestamp = timestamp;
    recvBytes += (u32)len;
    if (keyFrame) keyFrameLen += (u32)len;
    user->RtpRecv(data, len, timestamp, seqDiff, marker);
}

void VideoEndpoint::MarkReceived(i16 seqDiff)
{
    if (!lossTimer.IsRunning()) lossTimer.Start(lossInterval);
    lossCount++;
    int p = lossPos + seqDiff;
    // A position outside the map (also a negative one) is counted but not marked.
    if ((unsigned)p <= sizeof lossMap - 3) {
        lossPos = p + 1;
        lossMap[p + 1] = 1;
        if (lossPos > lossMax) lossMax = lossPos;
    }
}

void VideoEndpoint::ResetLossWindow()
{
    lossCount = 0;
    lossMax = lossPos = lossBase;
    memset(lossMap, 0, sizeof lossMap);
}

void VideoEndpoint::TimerOnTimeout(ITimer* timer)
{
    if (timer == &keyFrameTimer) KeyFrameTimeout();
    else if (timer == &lossTimer) LossTimeout();
    else if (timer == &pacingTimer) PacingTick();
}

void VideoEndpoint::KeyFrameTimeout()
{
    if (recvBytes == 0 || gotKeyFrame > 3) return;
    Debug::Instance()->Printf("VideoEndpoint(%p)::TimerOnTimeout received gotKeyFrame=%d", (void*)this, gotKeyFrame);
    user->SendFullIntraRequest(false);
    keyFrameTimer.Start(keyFrameInterval);
    ResetLossWindow();
    lossTimer.Cancel();
    lossTimer.Start(lossInterval);
}

void VideoEndpoint::LossTimeout()
{
    if (lossCount == 0) {
        lossTimer.Start(lossInterval);
        return;
    }
    int top = lossMax > lossBase ? lossMax : lossBase;
    int e = top;
    for (int i = lossBase + 1; i <= top; i++) {
        if (!lossMap[i]) {
            e = i - 1;
            break;
        }
    }
    if (e == lossBase || e == top) {
        // The first expected packet is missing: the frames since depend on it.
        if (e == lossBase) user->SendFullIntraRequest(false);
        ResetLossWindow();
        lossTimer.Start(lossInterval);
        return;
    }
    // A hole after k received packets: it gets a grace time in proportion to them.
    int k = e - lossBase;
    int moved = lossMax - e;
    memmove(lossMap + lossBase + 1, lossMap + e + 1, (size_t)moved);
    memset(lossMap + lossBase + 1 + moved, 0, sizeof lossMap - (size_t)(lossBase + 1 + moved));
    unsigned ms = (unsigned)k * (unsigned)(lossInterval / lossCount);
    lossMax -= k;
    lossCount -= k;
    lossPos -= k;
    lossTimer.Start(ms);
}

IMediaEndpoint* VideoEndpointFactory::CreateEndpoint(IoMux* iomux, int coder, UMediaEndpoint* user,
                                                     IInstanceLog* log)
{
    return new VideoEndpoint(iomux, coder, user, log);
}

IMediaEndpointFactory* VideoEndpointFactory::Instance()
{
    static VideoEndpointFactory factory;
    return &factory;
}
