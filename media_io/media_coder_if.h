#pragma once
// The coder objects of the video stack and their users. Every object with Close finishes
// asynchronously: its close result tells the user that it may now be deleted, and no callback
// follows. Core thread.
#include "sdk/common/base/types.h"

class IoMux;
class IInstanceLog;
struct VideoFormat;
class IMediaEncoder;
class IMediaDecoder;
class IMediaTranscoder;

class UMediaEncoder {
public:
    // One coded frame, valid during the call.
    virtual void EncodeResult(IMediaEncoder* encoder, const void* data, int len, u32 timestamp, u32 duration) = 0;
    virtual void MediaEncoderCloseResult(IMediaEncoder* encoder) = 0;
    // The encoder's transcoder found no free slot and waits (taken false), or has taken one
    // freed since (taken true); frames passed meanwhile are dropped.
    virtual void MediaEncoderSlotResult(IMediaEncoder* encoder, bool taken) {}

protected:
    ~UMediaEncoder() = default;
};

class IMediaEncoder {
public:
    virtual ~IMediaEncoder() = default;
    virtual bool Initialize(const VideoFormat* format) = 0;
    virtual void EncodeSample(const void* data, int len, u32 timestamp, u32 duration, const VideoFormat* format) = 0;
    virtual void PacketLostIndication() = 0;
    virtual bool FullIntraRequest() = 0;
    // One RTCP generic-NACK item: u16 PID and u16 BLP, big-endian.
    virtual void RtpNackMessage(const void* nackItem) = 0;
    // 8 bytes, big-endian: u32 length, u16 last and u16 first sequence number of the last key frame.
    virtual void KeyFrameSequences(const void* record) = 0;
    virtual int GetCoder() = 0;
    virtual void Close() = 0;
};

class UMediaDecoder {
public:
    // One decoded I420 picture; data and format are valid during the call.
    virtual void DecodeResult(IMediaDecoder* decoder, const void* data, int len, u32 timestamp, u32 duration,
                              const VideoFormat* format) = 0;
    virtual void MediaDecoderCloseResult(IMediaDecoder* decoder) = 0;
    // As MediaEncoderSlotResult; a decoder that took a slot late starts mid-stream.
    virtual void MediaDecoderSlotResult(IMediaDecoder* decoder, bool taken) {}

protected:
    ~UMediaDecoder() = default;
};

class IMediaDecoder {
public:
    virtual ~IMediaDecoder() = default;
    virtual void DecodeFrame(const void* data, int len, u32 timestamp) = 0;
    // One RTP payload without its header; seqDiff is 0 when it directly follows the previous one.
    virtual void Recv(const void* payload, int len, u32 timestamp, i16 seqDiff, bool marker) = 0;
    virtual int GetCoder() = 0;
    virtual void Close() = 0;
};

class UMediaTranscoder {
public:
    virtual void TranscodeResult(IMediaTranscoder* transcoder, const void* data, int len, u32 timestamp,
                                 u32 duration, i16 seqDiff, int width, int height, int stride, u32 flags) = 0;
    virtual void TranscoderCloseResult(IMediaTranscoder* transcoder) = 0;
    // Every slot was taken: the transcoder waits for one (taken false) and later takes one
    // (taken true). Not called once Close was.
    virtual void TranscoderSlotResult(IMediaTranscoder* transcoder, bool taken) {}

protected:
    ~UMediaTranscoder() = default;
};

class IMediaTranscoder {
public:
    virtual ~IMediaTranscoder() = default;
    virtual void Transcode(const void* data, int len, u32 timestamp, u32 duration, i16 seqDiff, int width,
                           int height, int stride, u32 flags) = 0;
    virtual void Close() = 0;
};
