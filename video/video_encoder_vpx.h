#pragma once
// VP8 encoder of one stream (also for streams negotiated as VP9). Besides the key-frame hold-off
// it runs the rate control of shared-application video: a history of sent frame sizes, a send
// budget, quantizer limits from the size of the last key frame and a quality ramp after each key
// frame. Core thread.
#include "sdk/common/loop/timer.h"
#include "media_io/media_coder_if.h"
#include "video/key_frame_hold_off.h"

class VideoEncoderVPX;

// The quality timer reports to the encoder apart from the key-frame hold-off.
class VideoEncoderQualityTimer : public ITimer, public UTimer {
public:
    VideoEncoderQualityTimer(IoMux* mux, VideoEncoderVPX* encoder) : ITimer(mux, this), encoder(encoder) {}
    void TimerOnTimeout(ITimer*) override;

private:
    VideoEncoderVPX* const encoder;
};

class VideoEncoderVPX : public IMediaEncoder, public UMediaTranscoder, public UKeyFrameHoldOff {
public:
    static constexpr int historySize = 200;

    VideoEncoderVPX(IoMux* mux, UMediaEncoder* user, IInstanceLog* log, bool vp9);
    ~VideoEncoderVPX() override;

    bool Initialize(const VideoFormat* f) override;
    void EncodeSample(const void* data, int len, u32 timestamp, u32 duration, const VideoFormat* f) override;
    void PacketLostIndication() override;
    bool FullIntraRequest() override;
    void RtpNackMessage(const void* nackItem) override;
    void KeyFrameSequences(const void* record) override;
    int GetCoder() override;
    void Close() override;

    // For tests: the quantizer bounds that go with the next frame.
    u32 QMin() const { return qMin; }
    u32 QMax() const { return qMax; }

private:
    void TranscodeResult(IMediaTranscoder* transcoder, const void* data, int len, u32 timestamp, u32 duration,
                         i16 seqDiff, int width, int height, int stride, u32 flags) override;
    void TranscoderCloseResult(IMediaTranscoder* transcoder) override;
    void TranscoderSlotResult(IMediaTranscoder* transcoder, bool taken) override;
    friend class VideoEncoderQualityTimer;
    void KeyFrameDue() override;
    void QualityTimeout();
    bool MayEncode() const;
    void AddHistory(u32 timestamp, int size);
    void LimitByLastKeyFrame();

    UMediaEncoder* const user;
    IInstanceLog* const log;
    IMediaTranscoder* transcoder;
    bool appSharing = false;
    const bool vp9;
    bool closing = false;
    KeyFrameHoldOff keyFrameHoldOff;
    VideoEncoderQualityTimer qualityTimer;
    bool forceKeyFrame = false;
    u32 qualityStep = 5000;
    u32 qMin = 4;
    u32 qMax = 63;
    bool boundsApplied = false;
    i32 byteBudget = 0;
    i32 sizes[historySize] = {};
    i32 intervals[historySize] = {};
    i32 next = 0;
    u32 lastTimestamp = 0;
    u16 keyFrameFirstSeq = 0;
    u16 keyFrameLastSeq = 0;
    i32 lastKeyFrameSize = 0;
};
