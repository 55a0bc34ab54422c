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
    return {number, name, name2, pt, MediaType::Audio, coder, codecRate, tsScale, packetMs, jitter};
}

constexpr CodecFacts Other(MediaType media, int number, const char* name, const char* name2, int pt,
                           unsigned tsScale = 1)
{
    return {number, name, name2, pt, media, ALaw, 8000, tsScale, kAnyPacket, kNotStored};
}

constexpr CodecFacts Offered(u8 place, CodecFacts c)
{
    c.offered = place;
    return c;
}

// Video's clock in whole ticks per 8-kHz sample.
constexpr unsigned kVideoClock = kVideoRtpClock / 8000;

constexpr MediaType kVideo = MediaType::Video;
constexpr MediaType kSharing = MediaType::AppSharing;

constexpr CodecFacts kCodecs[] = {
    Offered(1, Speech(CODEC_G711A, "G711A", "G711_A", 8, ALaw, 8000, 1, kAnyPacket, kByteStream)),
    Offered(2, Speech(CODEC_G711U, "G711u", "G711_u", 0, ULaw, 8000, 1, kAnyPacket, kByteStream)),
    Speech(3, "G723-53", "G723_53", 4, ALaw, 8000, 1, kG723Packet, kG723Frames),
    Speech(4, "G723-63", "G723_63", 4, ALaw, 8000, 1, kG723Packet, kG723Frames),
    Offered(4, Speech(CODEC_G729, "G729", "G729", 18, G729, 8000, 1, kG729Packet, kG729Frames)),
    Offered(5, Speech(CODEC_G729A, "G729A", "G729A", 18, G729, 8000, 1, kG729Packet, kG729Frames)),
    Offered(6, Speech(CODEC_G729B, "G729B", "G729B", 18, G729, 8000, 1, kG729Packet, kG729Frames)),
    Offered(7, Speech(CODEC_G729AB, "G729AB", "G729AB", 18, G729, 8000, 1, kG729Packet, kG729Frames)),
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
    Offered(10, Speech(CODEC_DTMF, "DTMF", "DTMF", 101)),
    Speech(20, "CN", "CN", 19),
    Speech(21, "RED", "RED", 0),
    Offered(3, Speech(CODEC_G722, "G722", "G722", 9, G722, 16000, 1, kAnyPacket, kByteStream)),
    Speech(23, "G7221", "G7221", 0),
    Speech(24, "XPARENT", "XPARENT", 0, ALaw, 8000, 1, kAnyPacket, kByteStream),
    Offered(8, Speech(CODEC_OPUS_NB, "OPUS-NB", "OPUS_NB", 109, Opus, 8000, 6, kOpusPacket, kOpusFrames)),
    Offered(9, Speech(CODEC_OPUS_WB, "OPUS-WB", "OPUS_WB", 109, Opus, 16000, 6, kOpusPacket, kOpusFrames)),
    Speech(27, "AMR-WB", "AMR_WB", 110, ALaw, 8000, 5, kAnyPacket, kAmrWbFrames),
    Offered(2, Other(kVideo, CODEC_H264, "H264", "H264", 102, kVideoClock)),
    Offered(1, Other(kVideo, CODEC_VP8, "VP8", "VP8", 107, kVideoClock)),
    Other(kVideo, CODEC_VP9, "VP9", "VP9", 108, kVideoClock),
    Other(kVideo, CODEC_AV1, "AV1", "AV1", 35, kVideoClock),
    Offered(1, Other(kSharing, CODEC_JRFB, "JRFB", "JRFB", 5000)),
    Offered(2, Other(kSharing, CODEC_JRFB2, nullptr, "JRFB2", 5000)),
    Offered(3, Other(kSharing, CODEC_VIDEO_CODER, nullptr, "VIDEO_CODER", 5000)),
};

constexpr CodecFacts kNotSpeech = Other(MediaType::Audio, 0, nullptr, nullptr, 0);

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
    return facts.media == MediaType::Video ? kVideoRtpClock : 8000 * facts.tsScale;
}

int OfferedCoders(MediaType media)
{
    int n = 0;
    for (const CodecFacts& c : kCodecs) n += c.media == media && c.offered;
    return n;
}

int OfferedCoder(MediaType media, int index)
{
    for (const CodecFacts& c : kCodecs)
        if (c.media == media && c.offered && c.offered == index + 1) return c.number;
    return 0;
}

const CodecFacts& SpeechFactsOf(int number)
{
    const CodecFacts* c = CodecFactsOf(number);
    return c && c->media == MediaType::Audio ? *c : kNotSpeech;
}
