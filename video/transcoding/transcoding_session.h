#pragma once
// The worker behind one transcoding slot: raw I420 frames are encoded to VP8 (libvpx) or H.264
// (VideoToolbox), VP8 and H.264 frames decoded to I420 or re-encoded to the other. Requests arrive on the main thread; the work runs on the serial video queue; results go
// back through the main queue to the events sink. A session is held by shared pointers, so that
// blocks still queued keep it alive after its owner dropped it.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <vpx/vp8cx.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_encoder.h>

#include "media/codec_facts.h"
#include "platform/video_toolbox/video_toolbox.h"
#include "sdk/common/base/types.h"
#include "video/transcoding/sequence_gap.h"

class PlatformSerialQueue;

// A request names its frame kinds by their TranscodingCode.
// Where results go (the UI-to-core event producer). Main thread.
class UTranscodingEvents {
public:
    // One result; data was allocated with malloc and now belongs to the callee.
    virtual void TranscodeResult(int sessionID, u32 timestamp, u32 duration, i16 seqDiff, byte* data, u32 len,
                                 u32 width, u32 height, u32 stride, u32 flags) = 0;

protected:
    ~UTranscodingEvents() = default;
};

class TranscodingSession : public std::enable_shared_from_this<TranscodingSession> {
public:
    // Raw frames waiting behind one that is about to be encoded, at most; older ones are dropped.
    static constexpr u32 maxEncodeBacklog = 3;

    static std::shared_ptr<TranscodingSession> Create(int sessionID, UTranscodingEvents* events,
                                                      PlatformSerialQueue* queue);
    ~TranscodingSession();

    int SessionID() const { return sessionID; }
    void start();
    void stop();
    // Main thread. frame was allocated with malloc; the session frees it on every path.
    void transcode(u32 timestamp, u32 duration, i16 sequenceDiff, byte* frame, u32 length, int width, int height,
                   int stride, u32 flags, int from, int to);

private:
    TranscodingSession(int sessionID, UTranscodingEvents* events, PlatformSerialQueue* queue);
    void startTranscode();
    void stopTranscode();
    void vpxDecode(u32 timestamp, u32 duration, i16 sequenceDiff, byte* frame, u32 length, int to);
    void encodeVPX(u32 timestamp, u32 duration, i16 sequenceDiff, byte* frame, u32 length, int width, int height,
                   int stride, u32 flags);
    bool InitVpxEncoder(int width, int height, u32 flags);
    void ScreenContentMap(const byte* frame, u32 length, int width, int height, int stride, u32 flags, bool fresh);
    void DeliverVpxPackets(u32 timestamp, u32 duration, i16 sequenceDiff, int width, int height);
    void DeliverResult(const vpx_image_t* img, u32 timestamp, u32 duration, i16 sequenceDiff, u32 flags);
    // A decoded picture in I420 planes, for the H.264 encoder.
    struct Picture {
        const byte* y;
        const byte* cb;
        const byte* cr;
        int yPitch;
        int cPitch;
        int width;
        int height;
        bool fullRange;
        bool bt601;
    };
    void encodeH264(u32 timestamp, u32 duration, i16 sequenceDiff, byte* frame, u32 length, int width, int height,
                    int stride, u32 flags);
    void PrepareH264Frame(const Picture& picture, u32 timestamp, u32 duration, i16 sequenceDiff, u32 flags);
    bool CreateCompressionSession(int width, int height);
    void h264Encode(CVPixelBufferRef pixelBuffer, i64 timestamp, u32 duration, i16 sequenceDiff, u32 flags);
    static void EncodeH264Callback(void* refCon, void* sourceFrameRefCon, OSStatus status, VTEncodeInfoFlags infoFlags,
                                   CMSampleBufferRef sample);
    void EncodedH264(CVPixelBufferRef source, OSStatus status, VTEncodeInfoFlags infoFlags, CMSampleBufferRef sample);
    void h264Decode(u32 timestamp, u32 duration, i16 sequenceDiff, byte* frame, u32 length, int to);
    void ApplyParameterSets(int to);
    // The slices of one picture, each behind its 4-byte length, as one sample.
    void DecodeSlices(const std::vector<byte>& slices, u32 timestamp, u32 duration, i16 gap);
    static void DecodeH264Callback(void* refCon, void* sourceFrameRefCon, OSStatus status, VTDecodeInfoFlags infoFlags,
                                   CVImageBufferRef picture, CMTime pts, CMTime duration);
    void DecodedH264(byte* copy, OSStatus status, VTDecodeInfoFlags infoFlags, CVImageBufferRef picture, CMTime pts,
                     CMTime duration);
    void vpxEncode(CVImageBufferRef picture, u32 timestamp, u32 duration, i16 sequenceDiff, bool key, int to);
    void StopH264();
    // Output timestamps from a platform presentation time; callback threads.
    u32 RtpTimestamp(CMTime pts);

    void onVideoTranscode(u32 timestamp, u32 duration, i16 sequenceDiff, byte* data, u32 length, u32 width,
                          u32 height, u32 stride, u32 flags);

    const int sessionID;
    UTranscodingEvents* const events;
    PlatformSerialQueue* const queue;
    std::atomic<u32> encoderReq{0};
    std::atomic<u32> encoderAck{0};
    SequenceGap sequenceDiff;
    u64 width = 0;
    u64 height = 0;

    // VP8, queue only.
    vpx_codec_ctx_t* vpxDecoder = nullptr;
    vpx_codec_ctx_t* vpxEncoder = nullptr;
    vpx_codec_enc_cfg_t* vpxEncoderCfg = nullptr;
    bool vpxEncoderInitialized = false;
    int vpxFrameIndex = 0;
    vpx_active_map_t* vpxEncoderMap = nullptr;
    std::vector<byte> activeMap;
    std::vector<byte> lastVideoFrame;

    // H.264: the compression session and its parameter sets still to be written (encode), the
    // decompression session with the parameter sets it was built from and those received since.
    VTCompressionSessionRef encodingSession = nullptr;
    std::vector<byte> sps, pps;
    std::vector<byte> decodeSps, decodePps;
    std::vector<byte> decodeSlices;  // the picture being decoded, its slices behind their lengths
    CMFormatDescriptionRef formatDesc = nullptr;
    VTDecompressionSessionRef decodingSession = nullptr;
    int decodeTo = 0;
    std::vector<byte> UVBuffer;
    i64 encodingTimestamp = 0;
    std::mutex callbackLock;  // the output callbacks' timestamps and parameter sets
    i64 presentationTimestamp = 0;
    u32 rtpTimestamp = 0;
};
