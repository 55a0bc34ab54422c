#include "video/rtp/h264_depacketizer.h"

#include <cstring>

#include "sdk/common/log/instance_log.h"

namespace {

const byte startCode[4] = {0, 0, 0, 1};

bool IsIdrOrParameterSet(int type)
{
    return type == 5 || type == 7 || type == 8;
}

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
    if (used == 0 && IsIdrOrParameterSet(type))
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
    int type = data[0] & 0x1f;
    // A unit still being fragmented cannot be finished once another packet came in between.
    if (type != 28 && fuActive) DropUnit();
    if (type <= 23) {
        if (PutUnit(used, data, len)) used += len + 4;
    }
    else if (type == 24) StapA(data, len);
    else if (type == 28) FuA(data, len, timestamp, seqDiff);
    else if (type <= 27)
        InstanceLogPrintf(log, logFlag, "VideoDecoderH264(%p)::recv aggregation type not implemented yet", owner);
    else if (type == 29)
        InstanceLogPrintf(log, logFlag, "VideoDecoderH264(%p)::recv fragmentation type FU_B not implemented yet",
                          owner);
    else
        InstanceLogPrintf(log, logFlag, "VideoDecoderH264(%p)::recv Unknown NAL type received(%d)=%d", owner, type,
                          data[0]);
}

void H264Depacketizer::StapA(const byte* data, int len)
{
    int offset = 1;
    while (offset + 2 <= len) {
        int size = data[offset] << 8 | data[offset + 1];
        if (size > len - offset - 2) break;
        if (size > 0) {
            LogIdr(data[offset + 2] & 0x1f);
            if (!PutUnit(used, data + offset + 2, size)) return;
            used += size + 4;
        }
        offset += size + 2;
    }
}

void H264Depacketizer::FuA(const byte* data, int len, u32 timestamp, i16 seqDiff)
{
    if (len < 2) {
        InstanceLogPrintf(log, logFlag, "VideoDecoderH264(%p)::recv FU-A of %d bytes ignored", owner, len);
        DropUnit();
        return;
    }
    byte header = data[1];
    if (header & 0x80) {
        if (fuActive) {
            InstanceLogPrintf(log, logFlag, "VideoDecoderH264(%p)::recv Error: start bit already set", owner);
            DropUnit();
        }
        LogIdr(header & 0x1f);
        byte nal = (byte)((data[0] & 0xe0) | (header & 0x1f));
        if (!Fits(used, len + 3)) {
            DropUnit();
            return;
        }
        memcpy(buffer + used, startCode, 4);
        buffer[used + 4] = nal;
        memcpy(buffer + used + 5, data + 2, (size_t)(len - 2));
        fuLength = len + 3;
        fuActive = true;
        fuTimestamp = timestamp;
    }
    else if (fuLength > 0 && fuActive && seqDiff == 0 && timestamp == fuTimestamp) {
        if (!Fits(used + fuLength, len - 2)) {
            DropUnit();
            return;
        }
        memcpy(buffer + used + fuLength, data + 2, (size_t)(len - 2));
        fuLength += len - 2;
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
