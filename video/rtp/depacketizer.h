#pragma once
// Rebuilds whole coded frames from the RTP payloads of one video stream. A frame is handed on
// when the first packet of the next timestamp arrives, and only when its last packet carried the
// marker bit and none of its packets was missing. Core thread.
#include "sdk/common/base/types.h"
#include "sdk/common/log/log_flags.h"

class IInstanceLog;

class UDepacketizer {
public:
    // One complete frame; data is valid during the call. afterGap: packets were missing since the
    // previous complete frame, so a decoder must wait for a key frame.
    virtual void FrameComplete(const byte* data, int len, u32 timestamp, bool afterGap) = 0;

protected:
    ~UDepacketizer() = default;
};

class Depacketizer {
public:
    static constexpr int bufferSize = 614400;
    static constexpr u64 logFlag = LOG_FLAG_VIDEO;

    // name and owner only label the log lines ("VideoDecoderH264(%p)").
    Depacketizer(UDepacketizer* user, IInstanceLog* log, const char* name, const void* owner);
    Depacketizer(const Depacketizer&) = delete;
    Depacketizer& operator=(const Depacketizer&) = delete;
    virtual ~Depacketizer();

    // One payload without its RTP header; seqDiff is 0 when it directly follows the previous one.
    void Recv(const byte* data, int len, u32 timestamp, i16 seqDiff, bool marker);

protected:
    virtual void ClearFrameState() = 0;
    virtual void Payload(const byte* data, int len, u32 timestamp, i16 seqDiff) = 0;

    // True when n bytes fit at offset at; else the frame is marked lost (and logged once).
    bool Fits(int at, int n);

    UDepacketizer* const user;
    IInstanceLog* const log;
    const char* const name;
    const void* const owner;
    byte* const buffer;
    int used = 0;
    bool lost = false;
    bool sequenceGap = false;
    bool marker = false;
    u32 lastTimestamp = 0;
};
