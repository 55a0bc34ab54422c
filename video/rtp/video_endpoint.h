#pragma once
// The media-channel endpoint of a video stream. Received payloads go to the channel unchanged,
// while the endpoint keeps statistics, marks incomplete frames, counts complete key frames and
// asks the sender for a full intra frame when packets stay missing or key frames are too few.
// Frames to send are cut into RTP payloads (VP8 descriptor for VP8 and VP9, single NAL unit,
// STAP-A and FU-A for H.264, the aggregation header for AV1), sent at once or paced every 30 ms.
// Core thread.
#include "media/codec_facts.h"
#include "media/media_config.h"
#include "media/media_endpoint.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/loop/vstd_list.h"

class IInstanceLog;
class IoMux;

// One payload waiting in the pacing queue.
class VideoChunk : public vstd::listElement<VideoChunk> {
public:
    static constexpr int bufferSize = 1292;
    VideoChunk(byte* buf, int len, u32 timestamp, bool marker) : buf(buf), len(len), timestamp(timestamp), marker(marker)
    {
    }
    ~VideoChunk() override;

    byte* buf;
    int len;
    u32 timestamp;
    bool marker;
};

class VideoEndpoint : public IMediaEndpoint, public UTimer {
public:
    static constexpr u64 logFlag = LOG_FLAG_VIDEO;
    static constexpr int maxPayloadSize = 1216;
    static constexpr int keyFrameInterval = 5000;
    static constexpr int lossInterval = 3000;
    static constexpr int pacingInterval = 30;
    // Payloads the pacing queue holds at most: more than a second of the wider window. A frame
    // that would go past it first drops the backlog, which the receiver then sees as lost packets.
    static constexpr int maxQueuedChunks = 256;
    // The MediaEvent type of a sent key frame's sequence range (8 bytes, on the caller's stack),
    // beside the feedback events of the media channel.
    static constexpr unsigned keyFrameSequencesEvent = MEDIA_EVENT_KEY_FRAME_SEQUENCES;

    VideoEndpoint(IoMux* iomux, int coder, UMediaEndpoint* user, IInstanceLog* log);
    ~VideoEndpoint() override;
    VideoEndpoint(const VideoEndpoint&) = delete;
    VideoEndpoint& operator=(const VideoEndpoint&) = delete;

    // seqDiff: this sequence number minus the previous one plus one.
    void Recv(const byte* data, int len, u32 timestamp, i16 seqDiff, bool marker) override;
    // mode 2 paces VP8, VP9 and AV1 payloads; conference selects the narrower pacing window.
    void Send(const byte* data, int len, u32 timestamp, unsigned reserved, int mode, bool conference) override;
    void TimerOnTimeout(ITimer* timer) override;

    int Coder() const { return (int)coder; }
    // Complete key frames received so far.
    int KeyFramesReceived() const { return gotKeyFrame; }
    // The frame being received is incomplete.
    bool DroppingFrame() const { return dropFrame; }
    int QueuedChunks() const { return queuedChunks; }

private:
    void RecvVp8(const byte* data, int len, u32 timestamp, i16 seqDiff, bool marker, const char* name);
    void RecvH264(const byte* data, int len, u32 timestamp, i16 seqDiff, bool marker);
    // The previous frame ends here: counts it when it was a complete key frame.
    void FrameEnded(const char* name);
    // Key-frame test on the first payload of a VP8 frame (descriptor, then the VP8 P bit).
    static bool Vp8KeyFrame(const byte* data, int len);
    static bool Av1KeyFrame(const byte* data, int len);
    // An IDR slice or parameter set alone, inside a STAP-A, or starting an FU-A.
    static bool H264KeyFrame(const byte* data, int len);
    void MarkReceived(i16 seqDiff);
    void ResetLossWindow();
    void LossTimeout();
    void KeyFrameTimeout();
    void PacingTick();

    void SendVp8(const byte* data, int len, u32 timestamp, int mode);
    void SendAv1(const byte* data, int len, u32 timestamp, int mode);
    void SendH264(const byte* data, int len, u32 timestamp);
    // Cuts a frame into n packets of equal size behind the header that header() writes.
    template <class Header> void SendSplit(const byte* data, int len, u32 timestamp, int mode, Header header);
    // Sends buf at once or queues it (mode 2); takes buf either way.
    void SendOrQueue(byte* buf, int len, u32 timestamp, bool marker, int mode);
    void DropQueue();
    void SendPayload(const byte* data, int len, u32 timestamp, bool marker);
    // Reports the sequence range of a key frame of len bytes just sent or queued in packets.
    void KeyFrameSequences(int len, int packets, int mode);
    void KeepParameterSet(byte** copy, int* copyLen, const byte* unit, int len);

    bool dropFrame = false;
    bool lastMarker = false;
    u32 lastTimestamp = 0;
    int maxPayload = maxPayloadSize;
    const u32 coder;
    // The payload format of coder, looked up once: every packet is sent or read by it.
    const VideoPayload payload;
    bool keyFrame = false;
    u32 keyFrameLen = 0;
    int gotKeyFrame = 0;
    u64 firstRecvTime = 0;
    u64 lastRecvTime = 0;
    u32 recvBytes = 0;
    u32 recvPackets = 0;
    int lostSum = 0;
    int oooSum = 0;
    u32 lossEvents = 0;
    u32 oooEvents = 0;
    ITimer keyFrameTimer;
    ITimer pacingTimer;
    vstd::list<VideoChunk> chunks;
    int queuedChunks = 0;
    // Payloads dropped from the queue and not yet accounted in a sent sequence number.
    int droppedChunks = 0;
    int pacingWindow = 6000;
    byte* sps = nullptr;
    int spsLen = 0;
    byte* pps = nullptr;
    int ppsLen = 0;
    u32 pictureId = 0;  // the descriptor carries its low 15 bits
    bool av1NewSequence = true;
    UMediaEndpoint* const user;
    IInstanceLog* const log;
    byte lossMap[2048] = {};
    int lossPos = 512;
    static constexpr int lossBase = 512;
    int lossMax = 512;
    int lossCount = 0;
    ITimer lossTimer;
};

// Creates the endpoint for the video media types of a media channel.
class VideoEndpointFactory : public IMediaEndpointFactory {
public:
    IMediaEndpoint* CreateEndpoint(IoMux* iomux, int coder, UMediaEndpoint* user, IInstanceLog* log) override;
    // One factory serves the process.
    static IMediaEndpointFactory* Instance();
};
