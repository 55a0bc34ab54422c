#include "video/rtp/vp8_depacketizer.h"

#include <cstring>

#include "sdk/common/log/instance_log.h"

Vp8Depacketizer::Vp8Depacketizer(UDepacketizer* user, IInstanceLog* log, const void* owner)
    : Depacketizer(user, log, "VideoDecoderVPX", owner)
{
}

void Vp8Depacketizer::ClearFrameState()
{
    frameStarted = 0;
    frameId = 0;
}

int Vp8Depacketizer::DescriptorLength(const byte* data, int len, u32* id)
{
    if (len < 1) return 0;
    if (!(data[0] & 0x80)) {
        *id = data[0] & 0x07;
        return 1;
    }
    if (len < 2) return 0;
    byte flags = data[1];
    int n = 2;
    *id = 0;
    if (flags & 0x80) {
        if (len < 3) return 0;
        if (data[2] & 0x80) {
            if (len < 4) return 0;
            *id = (u32)(data[2] & 0x7f) << 8 | data[3];
            n = 4;
        }
        else {
            *id = data[2];
            n = 3;
        }
    }
    if (flags & 0x40) n++;
    if (flags & 0x30) n++;
    return n <= len ? n : 0;
}

void Vp8Depacketizer::Payload(const byte* data, int len, u32 timestamp, i16 seqDiff)
{
    u32 id = 0;
    int n = DescriptorLength(data, len, &id);
    if (n == 0) {
        InstanceLogPrintf(log, logFlag, "VideoDecoderVPX(%p)::recv descriptor longer than its %d bytes", owner, len);
        return;
    }
    if (used == 0) {
        frameStarted = (data[0] & 0x10) ? 1 : 0;
        if (frameStarted) {
            frameId = id;
            if ((data[0] & 0x07) == 0 && len > n && !(data[n] & 0x01))
                InstanceLogPrintf(log, logFlag, "VideoDecoderVPX(%p)::recv vp8 keyframe", owner);
        }
    }
    if (!frameStarted || id != frameId) return;
    if (!Fits(used, len - n)) return;
    memcpy(buffer + used, data + n, (size_t)(len - n));
    used += len - n;
}
