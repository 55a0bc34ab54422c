#pragma once
// One coded video stream of a call (VideoIoChannel): it decodes the received stream when it has
// to (a conference, or a mirror with another coder), encodes its own picture when it has to (a
// conference mix or a transcoded copy), and shares everything else with VideoIo, which it joins on
// Open and leaves on Close. Core thread.
#include <vector>

#include "media_io/media_coder_if.h"
#include "media_io/render_video.h"
#include "media_io/video_format.h"
#include "media_io/video_io_if.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/state/state_machine.h"
#include "video/io/video_mix.h"

class IInstanceLog;
class IoMux;
class VideoIo;

// The name of a connection type in the log lines.
const char* VideoConnTypeName(int connType);

// Send or receive counts of a RemoteRtp channel, logged every 1024th frame or packet.
struct VideoStreamStats {
    u64 firstMs = 0, windowMs = 0;
    u32 windowBytes = 0, totalBytes = 0, count = 0;
};

// Joined: on the service's list, between Open and Close. Closing waits for the channel's coders
// and render stream to close; Closed has answered MediaIoCloseComplete. A channel may be opened
// again while it closes or after, and closed again after its close.
enum class VideoChannelState { Made, Joined, Closing, Closed, Count };

constexpr StateTable<VideoChannelState> videoChannelStates = {
    {VideoChannelState::Made, "Made", {VideoChannelState::Joined, VideoChannelState::Closing}},
    {VideoChannelState::Joined, "Joined", {VideoChannelState::Closing}},
    {VideoChannelState::Closing, "Closing", {VideoChannelState::Joined, VideoChannelState::Closed}},
    {VideoChannelState::Closed, "Closed", {VideoChannelState::Joined, VideoChannelState::Closing}},
};

class VideoIoChannel : public IVideoIoChannel,
                       public vstd::listElement<VideoIoChannel>,
                       public UMediaEncoder,
                       public UMediaDecoder,
                       public URenderVideoStream,
                       private UPostedCalls {
public:
    VideoIoChannel(IoMux* mux, VideoIo* videoIo, UMediaIoChannel* user, IInstanceLog* log);
    ~VideoIoChannel() override;

    // IVideoIoChannel
    void Open() override;
    void RtpRecv(const u8* data, size_t len, u32 timestamp, int seqDiff, bool marker) override;
    void Close() override;
    void EventRecv(int event, void* context) override;
    void Initialize(const void* context, const char* channelId, int coder, int connType,
                    bool remoteServices) override;

    // UMediaEncoder, UMediaDecoder, URenderVideoStream
    void EncodeResult(IMediaEncoder* encoder, const void* data, int len, u32 timestamp, u32 duration) override;
    void MediaEncoderCloseResult(IMediaEncoder* encoder) override;
    void DecodeResult(IMediaDecoder* decoder, const void* data, int len, u32 timestamp, u32 duration,
                      const VideoFormat* format) override;
    void MediaDecoderCloseResult(IMediaDecoder* decoder) override;
    void MediaEncoderSlotResult(IMediaEncoder* encoder, bool taken) override;
    void MediaDecoderSlotResult(IMediaDecoder* decoder, bool taken) override;
    void RenderVideoStreamCloseResult(IRenderVideoStream* stream) override;

    // Called by VideoIo. source: 1 a camera or channel encoder, 2 the sharing encoder.
    void VideoSample(const void* data, int len, u32 timestamp, u32 duration, int source);
    void RtpForward(const u8* data, size_t len, u32 timestamp, int seqDiff, bool marker);
    void FullIntraRequest();
    void RemoteVideoPriority(bool on);
    // The camera picture (left) beside another participant's (right; null for none yet).
    void Mix(const MixSource& left, const MixSource* right, u32 timestamp, u32 duration);
    void Transcoding(const void* data, int len, u32 timestamp, u32 duration, const VideoFormat* format);

    int Coder() const { return coder; }
    int ConnType() const { return connType; }
    const char* ChannelId() const { return channelId; }
    bool Opened() const { return state.Is(VideoChannelState::Joined); }
    bool HasRemoteVideoPriority() const { return remoteVideoPriority; }
    const char* PriorityChannelId() const { return priorityChannelId; }
    void SetPriorityChannelId(const char* id);
    bool conference = false;
    bool decodeStream = false;

private:
    void CloseParts();
    // The peer asked for a key frame.
    void PeerKeyFrameRequest();
    bool EnsureEncoder(const VideoFormat* format);
    // A part closed: the close goes ahead, from a later pass, once all have.
    void TryClose();
    // UPostedCalls: nothing is posted but the close.
    void PostedCall(unsigned) override {}
    bool CloseReady() override;
    void FinalClose() override;
    void Count(VideoStreamStats& stats, int len, const char* direction);

    VideoIo* const videoIo;
    UMediaIoChannel* const user;
    IInstanceLog* const log;
    IRenderVideoStream* renderStream = nullptr;
    IRenderVideoStream* closingRenderStream = nullptr;
    IMediaDecoder* decoder = nullptr;
    // The peer's stream has arrived before, and the decoder has had its first packet: a decoder
    // that begins after the stream did (a conference forming) needs a key frame.
    bool streamSeen = false;
    bool decoderFed = false;
    IMediaEncoder* encoder = nullptr;
    IMediaDecoder* closingDecoder = nullptr;
    IMediaEncoder* closingEncoder = nullptr;
    // Parts closed and not yet reported closed (a coder change may close a second one early).
    int closingParts = 0;
    int coder = 0;
    int mixWidth = 0, mixHeight = 0;
    VideoFormat mixFormat = {};
    std::vector<byte> mixBuffer;
    char* channelId = nullptr;
    int connType = 0;
    u32 lastRtpBase = 0, rtpCount = 0;
    VideoStreamStats sent, received;
    bool remoteVideoPriority = false;
    char* priorityChannelId = nullptr;
    bool remoteServices = false;
    StateMachine<VideoChannelState> state;
    PostedCalls posts;
};
