#pragma once
// VP8 RTP payloads: the payload descriptor is stripped and the payloads of one picture are
// concatenated (streams negotiated as VP9 carry the same layout here).
#include "video/rtp/depacketizer.h"

class Vp8Depacketizer : public Depacketizer {
public:
    Vp8Depacketizer(UDepacketizer* user, IInstanceLog* log, const void* owner);

    // Length of the payload descriptor at data (and the picture id through id), 0 when it runs
    // past len.
    static int DescriptorLength(const byte* data, int len, u32* id);

private:
    void ClearFrameState() override;
    void Payload(const byte* data, int len, u32 timestamp, i16 seqDiff) override;

    u32 frameStarted = 0;  // the frame's first payload carried the S bit
    u32 frameId = 0;       // picture id of that payload
};
