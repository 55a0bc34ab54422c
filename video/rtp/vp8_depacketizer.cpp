#include "video/rtp/vp8_depacketizer.h"

#include <cstring>

#include "sdk/common/log/instance_log.h"
#include "sdk/common/wire/byte_reader.h"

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
    ByteReader r(data, len > 0 ? (size_t)len : 0);
    u8 first = 0;
    if (!r.Read8(&first)) return 0;
    if (!(first & 0x80)) {
        *id = first & 0x07;
        return 1;
    }
    u8 flags = 0;
    if (!r.Read8(&flags)) return 0;
    *id = 0;
    if (flags & 0x80) {
        // The picture id, 7 or 15 bits.
        u8 high = 0, low = 0;
        if (!r.Read8(&high)) return 0;
        if (!(high & 0x80)) *id = high;
        else if (r.Read8(&low)) *id = (u32)(high & 0x7f) << 8 | low;
    }
    if (flags & 0x40) r.Skip(1);  // TL0PICIDX
    if (flags & 0x30) r.Skip(1);  // TID and KEYIDX
    return r.Failed() ? 0 : (int)r.Position();
}

void Vp8Depacketizer::Payload(const byte* data, int len, u32 timestamp, i16 seqDiff)
{
    u32 id = 0;
    int n = DescriptorLength(data, len, &id);
    if (n == 0) {
        InstanceLogPrintf(log, logFlag, "VideoDecoderVPX(%p)::recv descriptor longer than its %d bytes", owner, len);
        return;
    }
    ByteReader payload(data, (size_t)len);
    u8 descriptor = 0, frameHeader = 0;
    payload.Peek8(&descriptor);
    payload.Skip((size_t)n);
    if (used == 0) {
        frameStarted = (descriptor & 0x10) ? 1 : 0;
        if (frameStarted) {
            frameId = id;
            // A key frame's header has its lowest bit clear, in the first partition's first packet.
            if ((descriptor & 0x07) == 0 && payload.Peek8(&frameHeader) && !(frameHeader & 0x01))
                InstanceLogPrintf(log, logFlag, "VideoDecoderVPX(%p)::recv vp8 keyframe", owner);
        }
    }
    if (!frameStarted || id != frameId) return;
    int bodyLen = (int)payload.Remaining();
    const byte* body = nullptr;
    payload.ReadView((size_t)bodyLen, &body);
    if (!Fits(used, bodyLen)) return;
    memcpy(buffer + used, body, (size_t)bodyLen);
    used += bodyLen;
}
