#include "video/rtp/h264_depacketizer.h"

#include <cstring>

#include "sdk/common/log/instance_log.h"
#include "video/rtp/h264_nal.h"

namespace {

const byte startCode[4] = {0, 0, 0, 1};

} // namespace

H264Depacketizer::H264Depacketizer(UDepacketizer* user, IInstanceLog* log, const void* owner)
    : Depacketizer(user, log, "VideoDecoderH264", owner)
{
}

void H264Depacketizer::ClearFrameState()
{
    fuLength = 0;
    fuActive = false;
    fuTimestamp = 0;
}

void H264Depacketizer::DropUnit()
{
    fuLength = 0;
    fuActive = false;
    fuTimestamp = 0;
}

void H264Depacketizer::LogIdr(int type)
{
    if (used == 0 && H264StartsDecoding(type))
        InstanceLogPrintf(log, logFlag, "VideoDecoderH264(%p)::recv h264 IDR", owner);
}

bool H264Depacketizer::PutUnit(int at, const byte* unit, int n)
{
    if (!Fits(at, 4 + n)) return false;
    memcpy(buffer + at, startCode, 4);
    memcpy(buffer + at + 4, unit, (size_t)n);
    return true;
}

void H264Depacketizer::Payload(const byte* data, int len, u32 timestamp, i16 seqDiff)
{
    InstanceLogPrintf(log, logFlag,
                      "VideoDecoderH264(%p)::Recv h264 len=%d timestamp=%x sequenceNumberDiff=%d marker=%d,%d "
                      "sequenceGap=%d",
                      owner, len, timestamp, seqDiff, marker, lost, sequenceGap);
    ByteReader payload(data, (size_t)len);
    u8 header = 0;
    payload.Peek8(&header);  // Recv hands no empty payload
    int type = H264TypeOf(header);
    // A unit still being fragmented cannot be finished once another packet came in between.
    if (type != kH264FuA && fuActive) DropUnit();
    if (type <= kH264LastSingleUnit) {
        if (PutUnit(used, data, len)) used += len + 4;
    }
    else if (type == kH264StapA) StapA(payload);
    else if (type == kH264FuA) FuA(payload, timestamp, seqDiff);
    else if (type < kH264FuA)
        InstanceLogPrintf(log, logFlag, "VideoDecoderH264(%p)::recv aggregation type not implemented yet", owner);
    else if (type == kH264FuB)
        InstanceLogPrintf(log, logFlag, "VideoDecoderH264(%p)::recv fragmentation type FU_B not implemented yet",
                          owner);
    else
        InstanceLogPrintf(log, logFlag, "VideoDecoderH264(%p)::recv Unknown NAL type received(%d)=%d", owner, type,
                          data[0]);
}

void H264Depacketizer::StapA(ByteReader payload)
{
    payload.Skip(1);
    u16 size = 0;
    const byte* unit = nullptr;
    // Units follow, each behind its 16-bit size, as long as whole ones do.
    while (payload.Read16(&size) && payload.ReadView(size, &unit)) {
        if (size == 0) continue;
        LogIdr(H264TypeOf(unit[0]));
        if (!PutUnit(used, unit, size)) return;
        used += size + 4;
    }
}

void H264Depacketizer::FuA(ByteReader payload, u32 timestamp, i16 seqDiff)
{
    u8 indicator = 0, header = 0;
    if (!payload.Read8(&indicator) || !payload.Read8(&header)) {
        InstanceLogPrintf(log, logFlag, "VideoDecoderH264(%p)::recv FU-A of %d bytes ignored", owner,
                          (int)payload.Size());
        DropUnit();
        return;
    }
    int n = (int)payload.Remaining();
    const byte* fragment = nullptr;
    payload.ReadView((size_t)n, &fragment);
    if (header & 0x80) {
        if (fuActive) {
            InstanceLogPrintf(log, logFlag, "VideoDecoderH264(%p)::recv Error: start bit already set", owner);
            DropUnit();
        }
        LogIdr(H264TypeOf(header));
        byte nal = (byte)((indicator & 0xe0) | H264TypeOf(header));
        if (!Fits(used, n + 5)) {
            DropUnit();
            return;
        }
        memcpy(buffer + used, startCode, 4);
        buffer[used + 4] = nal;
        memcpy(buffer + used + 5, fragment, (size_t)n);
        fuLength = n + 5;
        fuActive = true;
        fuTimestamp = timestamp;
    }
    else if (fuLength > 0 && fuActive && seqDiff == 0 && timestamp == fuTimestamp) {
        if (!Fits(used + fuLength, n)) {
            DropUnit();
            return;
        }
        memcpy(buffer + used + fuLength, fragment, (size_t)n);
        fuLength += n;
    }
    else {
        InstanceLogPrintf(log, logFlag,
                          "VideoDecoderH264(%p)::recv No start Bit available, no data, different timestamp or frame "
                          "lost (%d,%d,%d,%d) ts=%d",
                          owner, fuLength == 0, !fuActive, timestamp != fuTimestamp, seqDiff, (int)lastTimestamp);
        DropUnit();
        return;
    }
    if (header & 0x40 && fuActive) {
        used += fuLength;
        DropUnit();
    }
}
