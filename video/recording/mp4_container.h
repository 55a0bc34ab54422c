#pragma once
// H.264 access units (Annex B, with start codes) as a fragmented MP4 stream for a recording
// session: ftyp and moov in front of the first fragment, then one moof and mdat per sample. A
// fragment goes to the user when the next sample arrives, since only then is its duration
// known; the last one is dropped with the container. Samples before the first SPS and PPS are
// dropped. Timestamps are in 10 us units.
#include <vector>

#include "media/media_endpoint.h"
#include "sdk/common/base/types.h"
#include "video/recording/h264_headers.h"

class IInstanceLog;

class MP4Container : public IMediaContainer {
public:
    MP4Container(UMediaContainer* user, IInstanceLog* log);
    ~MP4Container() override;
    MP4Container(const MP4Container&) = delete;
    MP4Container& operator=(const MP4Container&) = delete;

    void PutSample(const byte* data, int len, u32 timestamp) override;
    // The next sample starts a new file.
    void Initialize() override;

private:
    // Collects the parameter sets and the payload size; false for a sample without payload.
    bool ScanSample(const byte* data, size_t len);
    // Writes the mdat of the sample (8 + sampleSize bytes) at p, reading its SPS and slice
    // headers on the way.
    void WriteMdat(const byte* data, size_t len, byte* p);

    UMediaContainer* user;
    IInstanceLog* log;
    bool needHeader = true;
    u32 sequenceNumber = 1;
    H264SequenceInfo sequence;
    std::vector<byte> sps, pps;
    u32 firstTimestamp = 0;
    u32 lastTimestamp = 0;
    u64 lastCallTime = 0;
    std::vector<byte> pending;
    size_t durationPos = 0;
    u32 sampleSize = 0;
    int sliceType = 2;
};
