#pragma once
// H.264 RTP payloads (single NAL unit, STAP-A and FU-A packets) rebuilt into Annex B access units
// with a four-byte start code in front of every NAL unit.
#include "sdk/common/wire/byte_reader.h"
#include "video/rtp/depacketizer.h"

class H264Depacketizer : public Depacketizer {
public:
    H264Depacketizer(UDepacketizer* user, IInstanceLog* log, const void* owner);

private:
    void ClearFrameState() override;
    void Payload(const byte* data, int len, u32 timestamp, i16 seqDiff) override;
    // payload starts at the payload's header byte.
    void StapA(ByteReader payload);
    void FuA(ByteReader payload, u32 timestamp, i16 seqDiff);
    // Writes a start code and n bytes at offset at (behind used); false when they do not fit.
    bool PutUnit(int at, const byte* unit, int n);
    void LogIdr(int type);
    void DropUnit();

    int fuLength = 0;   // bytes of the fragmented unit behind used, start code and header included
    bool fuActive = false;
    u32 fuTimestamp = 0;
};
