#pragma once
// H.264 encoder of one stream: raw frames go to its transcoder with the bitrate and, when a full
// intra request was served since the last frame (through the key-frame hold-off), the key-frame
// bit. Core thread.
#include "media_io/media_coder_if.h"
#include "video/key_frame_hold_off.h"

class VideoEncoderH264 : public IMediaEncoder, public UMediaTranscoder, public UKeyFrameHoldOff {
public:
    VideoEncoderH264(IoMux* mux, UMediaEncoder* user, IInstanceLog* log);
    ~VideoEncoderH264() override;

    bool Initialize(const VideoFormat* f) override;
    void EncodeSample(const void* data, int len, u32 timestamp, u32 duration, const VideoFormat* f) override;
    void PacketLostIndication() override {}
    bool FullIntraRequest() override;
    void RtpNackMessage(const void*) override {}
    void KeyFrameSequences(const void*) override {}
    int GetCoder() override;
    void Close() override;

private:
    void TranscodeResult(IMediaTranscoder* transcoder, const void* data, int len, u32 timestamp, u32 duration,
                         i16 seqDiff, int width, int height, int stride, u32 flags) override;
    void TranscoderCloseResult(IMediaTranscoder* transcoder) override;
    void KeyFrameDue() override { requests++; }
    void TranscoderSlotResult(IMediaTranscoder* transcoder, bool taken) override;

    UMediaEncoder* const user;
    IInstanceLog* const log;
    KeyFrameHoldOff keyFrameHoldOff;
    u32 requests = 0;  // full intra requests served
    u32 served = 0;    // requests when the last key frame was asked for
    IMediaTranscoder* transcoder;
    bool closing = false;
};
