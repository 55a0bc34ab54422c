#pragma once
// Decoders of one received video stream: the RTP payloads are rebuilt into whole frames, and each
// complete, undamaged frame goes to the transcoder for decoding; the I420 picture comes back with
// its format. VideoDecoderH264 rebuilds Annex B access units, VideoDecoderVPX VP8 frames. Core
// thread.
#include <memory>

#include "media_io/media_coder_if.h"
#include "video/rtp/depacketizer.h"

class VideoDecoder : public IMediaDecoder, public UMediaTranscoder, public UDepacketizer {
public:
    ~VideoDecoder() override;
    void DecodeFrame(const void* data, int len, u32 timestamp) override;
    void Recv(const void* payload, int len, u32 timestamp, i16 seqDiff, bool marker) override;
    int GetCoder() override { return coder; }
    void Close() override;

protected:
    VideoDecoder(IoMux* mux, UMediaDecoder* user, IInstanceLog* log, int coder, const char* name);
    void Attach(Depacketizer* d) { depacketizer.reset(d); }

    IInstanceLog* const log;
    const char* const name;

private:
    void FrameComplete(const byte* data, int len, u32 timestamp, bool afterGap) override;
    void TranscodeResult(IMediaTranscoder* transcoder, const void* data, int len, u32 timestamp, u32 duration,
                         i16 seqDiff, int width, int height, int stride, u32 flags) override;
    void TranscoderCloseResult(IMediaTranscoder* transcoder) override;
    void TranscoderSlotResult(IMediaTranscoder* transcoder, bool taken) override;

    UMediaDecoder* const user;
    const int coder;
    std::unique_ptr<Depacketizer> depacketizer;
    IMediaTranscoder* transcoder;
    bool closing = false;
};

class VideoDecoderH264 : public VideoDecoder {
public:
    VideoDecoderH264(IoMux* mux, UMediaDecoder* user, IInstanceLog* log);
    ~VideoDecoderH264() override;
};

class VideoDecoderVPX : public VideoDecoder {
public:
    VideoDecoderVPX(IoMux* mux, UMediaDecoder* user, IInstanceLog* log, bool vp9);
    ~VideoDecoderVPX() override;
};
