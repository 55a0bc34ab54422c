#include "media/codec_facts.h"

#include "media/media_names.h"

namespace {

using enum SpeechCoder;

constexpr PacketTimeLimits kAnyPacket = {20, 80, 10};
constexpr PacketTimeLimits kG723Packet = {30, 300, 30};
constexpr PacketTimeLimits kG729Packet = {20, 320, 10};
constexpr PacketTimeLimits kG726Packet = {20, 40, 10};
constexpr PacketTimeLimits kOpusPacket = {20, 60, 20};

constexpr JitterStorage kNotStored = {CodecStorage::None, 0, 0, 200};
constexpr JitterStorage kByteStream = {CodecStorage::ByteStream, 0, 0, 200};
constexpr JitterStorage kG723Frames = {CodecStorage::G723Frames, 240, 24, 200};
constexpr JitterStorage kG729Frames = {CodecStorage::Frames, 80, 10, 200};
constexpr JitterStorage kG726Frames = {CodecStorage::Frames, 80, 0, 200};
constexpr JitterStorage kOpusFrames = {CodecStorage::Variable, 20, 48, 1600};
constexpr JitterStorage kAmrWbFrames = {CodecStorage::Frames, 0, -1, 200};

constexpr CodecFacts Speech(int number, const char* name, const char* name2, int pt, SpeechCoder coder = ALaw,
                            unsigned codecRate = 8000, unsigned tsScale = 1, PacketTimeLimits packetMs = kAnyPacket,
                            JitterStorage jitter = kNotStored)
{
    return {number, name, name2, pt, MediaType::Audio, coder, codecRate, tsScale, packetMs, jitter, 8000 * tsScale};
}

// Video's clock in whole ticks per 8-kHz sample.
constexpr unsigned kVideoClock = kVideoRtpClock / 8000;

constexpr CodecFacts Video(int number, const char* name, int pt, TranscodingCode transcoding, VideoPayload payload)
{
    return {number, name, name, pt, MediaType::Video, ALaw, 8000, kVideoClock, kAnyPacket, kNotStored, kVideoRtpClock,
            transcoding, payload};
}

// Sharing coders never travel in RTP.
constexpr CodecFacts Sharing(int number, const char* name, const char* name2)
{
    return {number, name, name2, 5000, MediaType::AppSharing, ALaw, 8000, 1, kAnyPacket, kNotStored, 8000};
}

constexpr CodecFacts Offered(u8 place, CodecFacts c)
{
    c.offered = place;
    return c;
}

// The link's places: in its media executor's offer, and in its payload-type assignments.
constexpr CodecFacts OnLink(u8 offered, u8 assigned, CodecFacts c)
{
    c.linkOffered = offered;
    c.linkAssigned = assigned;
    return c;
}

constexpr VideoPayload kVp8 = VideoPayload::Vp8;

constexpr CodecFacts kCodecs[] = {
    OnLink(4, 1, Offered(1, Speech(CODEC_G711A, "G711A", "G711_A", 8, ALaw, 8000, 1, kAnyPacket, kByteStream))),
    OnLink(5, 2, Offered(2, Speech(CODEC_G711U, "G711u", "G711_u", 0, ULaw, 8000, 1, kAnyPacket, kByteStream))),
    Speech(3, "G723-53", "G723_53", 4, ALaw, 8000, 1, kG723Packet, kG723Frames),
    Speech(4, "G723-63", "G723_63", 4, ALaw, 8000, 1, kG723Packet, kG723Frames),
    OnLink(6, 6, Offered(4, Speech(CODEC_G729, "G729", "G729", 18, G729, 8000, 1, kG729Packet, kG729Frames))),
    OnLink(7, 7, Offered(5, Speech(CODEC_G729A, "G729A", "G729A", 18, G729, 8000, 1, kG729Packet, kG729Frames))),
    OnLink(8, 8, Offered(6, Speech(CODEC_G729B, "G729B", "G729B", 18, G729, 8000, 1, kG729Packet, kG729Frames))),
    OnLink(9, 9, Offered(7, Speech(CODEC_G729AB, "G729AB", "G729AB", 18, G729, 8000, 1, kG729Packet, kG729Frames))),
    Speech(9, "G726-40", "G726_40", 2, ALaw, 8000, 1, kG726Packet, kG726Frames),
    Speech(10, "G726-32", "G726_32", 2, ALaw, 8000, 1, kG726Packet, kG726Frames),
    Speech(11, "G726-24", "G726_24", 2, ALaw, 8000, 1, kG726Packet, kG726Frames),
    Speech(12, "G726-16", "G726_16", 2, ALaw, 8000, 1, kG726Packet, kG726Frames),
    Speech(13, "GSM", "GSM", 3),
    Speech(14, "DVI4", "DVI4", 5),
    Speech(15, "LPC", "LPC", 7),
    Speech(16, "L16", "L16", 10),
    Speech(17, "ILBC", "ILBC", 0),
    Speech(18, "SPEEX", "SPEEX", 0),
    OnLink(10, 0, Offered(10, Speech(CODEC_DTMF, "DTMF", "DTMF", 101))),
    Speech(20, "CN", "CN", 19),
    Speech(21, "RED", "RED", 0),
    OnLink(2, 3, Offered(3, Speech(CODEC_G722, "G722", "G722", 9, G722, 16000, 1, kAnyPacket, kByteStream))),
    Speech(23, "G7221", "G7221", 0),
    Speech(24, "XPARENT", "XPARENT", 0, ALaw, 8000, 1, kAnyPacket, kByteStream),
    OnLink(3, 4, Offered(8, Speech(CODEC_OPUS_NB, "OPUS-NB", "OPUS_NB", 109, Opus, 8000, 6, kOpusPacket, kOpusFrames))),
    OnLink(1, 5, Offered(9, Speech(CODEC_OPUS_WB, "OPUS-WB", "OPUS_WB", 109, Opus, 16000, 6, kOpusPacket, kOpusFrames))),
    Speech(27, "AMR-WB", "AMR_WB", 110, ALaw, 8000, 5, kAnyPacket, kAmrWbFrames),
    OnLink(2, 13, Offered(2, Video(CODEC_H264, "H264", 102, TRANSCODING_H264, VideoPayload::H264))),
    OnLink(1, 10, Offered(1, Video(CODEC_VP8, "VP8", 107, TRANSCODING_VP8, kVp8))),
    OnLink(0, 11, Video(CODEC_VP9, "VP9", 108, TRANSCODING_RAW, kVp8)),
    OnLink(0, 12, Video(CODEC_AV1, "AV1", 35, TRANSCODING_RAW, VideoPayload::Av1)),
    Offered(1, Sharing(CODEC_JRFB, "JRFB", "JRFB")),
    Offered(2, Sharing(CODEC_JRFB2, nullptr, "JRFB2")),
    Offered(3, Sharing(CODEC_VIDEO_CODER, nullptr, "VIDEO_CODER")),
};

constexpr CodecFacts kNotSpeech = Speech(0, nullptr, nullptr, 0);

u8 PlaceIn(const CodecFacts& c, CodecList list)
{
    return list == CodecList::Link ? c.linkOffered : c.offered;
}

}  // namespace

std::span<const CodecFacts> CodecTable()
{
    return kCodecs;
}

const CodecFacts* CodecFactsOf(int number)
{
    for (const CodecFacts& c : kCodecs)
        if (c.number == number) return &c;
    return nullptr;
}

unsigned RtpClockRate(const CodecFacts& facts)
{
    return facts.rtpClock;
}

int OfferedCoders(MediaType media, CodecList list)
{
    int n = 0;
    for (const CodecFacts& c : kCodecs) n += c.media == media && PlaceIn(c, list);
    return n;
}

int OfferedCoder(MediaType media, int index, CodecList list)
{
    for (const CodecFacts& c : kCodecs)
        if (c.media == media && PlaceIn(c, list) && PlaceIn(c, list) == index + 1) return c.number;
    return 0;
}

int LinkAssignedCoders()
{
    int n = 0;
    for (const CodecFacts& c : kCodecs) n += c.linkAssigned != 0;
    return n;
}

int LinkAssignedCoder(int index)
{
    for (const CodecFacts& c : kCodecs)
        if (c.linkAssigned && c.linkAssigned == index + 1) return c.number;
    return 0;
}

bool IsVideoCodec(int number)
{
    const CodecFacts* c = CodecFactsOf(number);
    return c && c->media == MediaType::Video;
}

TranscodingCode TranscodingCodeOf(int number)
{
    const CodecFacts* c = CodecFactsOf(number);
    return c ? c->transcoding : TRANSCODING_RAW;
}

VideoPayload VideoPayloadOf(int number)
{
    const CodecFacts* c = CodecFactsOf(number);
    return c ? c->payload : VideoPayload::None;
}

const CodecFacts& SpeechFactsOf(int number)
{
    const CodecFacts* c = CodecFactsOf(number);
    return c && c->media == MediaType::Audio ? *c : kNotSpeech;
}
