#include "media/codec_facts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "media/media_names.h"

namespace {

// The static payload types of RFC 3551, Tables 4 and 5, as the IANA "RTP Payload Types" registry
// lists them (encoding name, clock rate). Every number missing here is reserved, unassigned or
// dynamic (96-127) in the registry.
struct StaticType {
    int pt;
    const char* encoding;
    unsigned clock;
};
constexpr StaticType kRegistry[] = {
    {0, "PCMU", 8000},   {3, "GSM", 8000},    {4, "G723", 8000},   {5, "DVI4", 8000},    {6, "DVI4", 16000},
    {7, "LPC", 8000},    {8, "PCMA", 8000},   {9, "G722", 8000},   {10, "L16", 44100},   {11, "L16", 44100},
    {12, "QCELP", 8000}, {13, "CN", 8000},    {14, "MPA", 90000},  {15, "G728", 8000},   {16, "DVI4", 11025},
    {17, "DVI4", 22050}, {18, "G729", 8000},  {25, "CelB", 90000}, {26, "JPEG", 90000},  {28, "nv", 90000},
    {31, "H261", 90000}, {32, "MPV", 90000},  {33, "MP2T", 90000}, {34, "H263", 90000},
};

const StaticType* Registered(int pt)
{
    for (const StaticType& t : kRegistry)
        if (t.pt == pt) return &t;
    return nullptr;
}

// What each of our codecs is called in the registry, and the RTP clock its payload format
// fixes (RFC 3551; Opus RFC 7587; AMR-WB RFC 4867; H.264 RFC 6184; VP8 RFC 7741; VP9
// RFC 9628; AV1 and telephone events (RFC 4733) likewise).
struct Known {
    int number;
    const char* encoding;  // null: the payload type is dynamic
    unsigned clock;
};
constexpr Known kKnown[] = {
    {CODEC_G711A, "PCMA", 8000}, {CODEC_G711U, "PCMU", 8000}, {3, "G723", 8000},   {4, "G723", 8000},
    {CODEC_G729, "G729", 8000},  {CODEC_G729A, "G729", 8000}, {CODEC_G729B, "G729", 8000},
    {CODEC_G729AB, "G729", 8000}, {13, "GSM", 8000},          {14, "DVI4", 8000},  {15, "LPC", 8000},
    {CODEC_G722, "G722", 8000},  {CODEC_DTMF, nullptr, 8000}, {CODEC_OPUS_NB, nullptr, 48000},
    {CODEC_OPUS_WB, nullptr, 48000}, {CODEC_H264, nullptr, 90000}, {CODEC_VP8, nullptr, 90000},
    {CODEC_VP9, nullptr, 90000}, {CODEC_AV1, nullptr, 90000},
};

// Where our default differs from the registry, and why it stays.
struct Deviation {
    int number;
    const char* why;
};
constexpr Deviation kDeviations[] = {
    {9, "G.726 keeps 2, reserved since RFC 3551 (it was G721)"},
    {10, "G.726 keeps 2, reserved since RFC 3551 (it was G721)"},
    {11, "G.726 keeps 2, reserved since RFC 3551 (it was G721)"},
    {12, "G.726 keeps 2, reserved since RFC 3551 (it was G721)"},
    {16, "L16 keeps 10, the registry's 44.1 kHz stereo form"},
    {20, "CN keeps 19, reserved since RFC 3551 (CN moved to 13)"},
    {CODEC_AV1, "AV1 keeps 35, unassigned rather than dynamic"},
};

bool Deviates(int number)
{
    for (const Deviation& d : kDeviations)
        if (d.number == number) return true;
    return false;
}

TEST(CodecFacts, DefaultPayloadTypesFollowTheRegistry)
{
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.number);
        const CodecFacts* c = CodecFactsOf(k.number);
        ASSERT_NE(c, nullptr);
        if (Deviates(k.number)) continue;
        if (k.encoding) {
            const StaticType* t = Registered(c->defaultPt);
            ASSERT_NE(t, nullptr) << "not a static type: " << c->defaultPt;
            EXPECT_STREQ(t->encoding, k.encoding);
            EXPECT_EQ(t->clock, k.clock);
        } else {
            EXPECT_GE(c->defaultPt, 96) << "dynamic";
            EXPECT_LE(c->defaultPt, 127) << "dynamic";
        }
    }
    // Every default in the RTP range names its own codec's registered type or is dynamic;
    // 0 without a PCMU row means "none".
    for (const CodecFacts& c : CodecTable()) {
        SCOPED_TRACE(c.number);
        if (c.media == MediaType::AppSharing) {
            EXPECT_GT(c.defaultPt, 127) << "sharing coders never travel in RTP";
            continue;
        }
        if (Deviates(c.number) || (c.defaultPt == 0 && c.number != CODEC_G711U)) continue;
        if (c.defaultPt >= 96) {
            EXPECT_LE(c.defaultPt, 127);
            continue;
        }
        const StaticType* t = Registered(c.defaultPt);
        ASSERT_NE(t, nullptr) << "reserved or unassigned: " << c.defaultPt;
        bool known = false;
        for (const Known& k : kKnown) known |= k.number == c.number && k.encoding && !strcmp(k.encoding, t->encoding);
        EXPECT_TRUE(known) << c.name2 << " claims " << t->encoding;
    }
    // The deviations are what the registry says they are.
    EXPECT_EQ(Registered(2), nullptr);
    EXPECT_EQ(Registered(19), nullptr);
    EXPECT_EQ(Registered(35), nullptr);
    EXPECT_EQ(Registered(10)->clock, 44100u);
}

TEST(CodecFacts, TimestampScaleIsTheClockOverEightKilohertz)
{
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.number);
        EXPECT_EQ(CodecFactsOf(k.number)->tsScale, k.clock / 8000);
    }
    // AMR-WB's 16 kHz clock (RFC 4867) would be 2; it keeps the jitter buffer's 5, as no coder
    // of ours runs it and no offer carries it.
    EXPECT_EQ(CodecFactsOf(27)->tsScale, 5u);
}

TEST(CodecFacts, SpeechRowsTheChannelRuns)
{
    // G.722 samples at 16 kHz under its 8 kHz RTP clock (RFC 3551); Opus runs narrow or wide.
    struct Case {
        int number;
        SpeechCoder coder;
        unsigned codecRate;
        CodecStorage storage;
    } cases[] = {
        {CODEC_G711A, SpeechCoder::ALaw, 8000, CodecStorage::ByteStream},
        {CODEC_G711U, SpeechCoder::ULaw, 8000, CodecStorage::ByteStream},
        {CODEC_G729AB, SpeechCoder::G729, 8000, CodecStorage::Frames},
        {CODEC_G722, SpeechCoder::G722, 16000, CodecStorage::ByteStream},
        {CODEC_OPUS_NB, SpeechCoder::Opus, 8000, CodecStorage::Variable},
        {CODEC_OPUS_WB, SpeechCoder::Opus, 16000, CodecStorage::Variable},
    };
    for (const Case& c : cases) {
        const CodecFacts& f = SpeechFactsOf(c.number);
        EXPECT_EQ(f.number, c.number);
        EXPECT_EQ(f.coder, c.coder) << c.number;
        EXPECT_EQ(f.codecRate, c.codecRate) << c.number;
        EXPECT_EQ(f.jitter.storage, c.storage) << c.number;
    }
    // Not speech: the A-law defaults, nothing stored.
    for (int number : {0, 28, CODEC_VP8, CODEC_JRFB, -1}) {
        const CodecFacts& f = SpeechFactsOf(number);
        EXPECT_EQ(f.coder, SpeechCoder::ALaw) << number;
        EXPECT_EQ(f.codecRate, 8000u) << number;
        EXPECT_EQ(f.tsScale, 1u) << number;
        EXPECT_EQ(f.jitter.storage, CodecStorage::None) << number;
    }
}

TEST(CodecFacts, OneRowPerNumberAndName)
{
    std::set<int> numbers;
    std::set<std::string> names, names2;
    int previous = 0;
    for (const CodecFacts& c : CodecTable()) {
        EXPECT_GT(c.number, previous) << "in number order";
        previous = c.number;
        EXPECT_TRUE(numbers.insert(c.number).second);
        if (c.name) { EXPECT_TRUE(names.insert(c.name).second) << c.name; }
        EXPECT_TRUE(names2.insert(c.name2).second) << c.name2;
        EXPECT_EQ(CodecFactsOf(c.number), &c);
        const MediaType byRange = c.number < 128 ? MediaType::Audio : c.number < 192 ? MediaType::Video
                                                                                     : MediaType::AppSharing;
        EXPECT_EQ(c.media, byRange) << c.number;
        EXPECT_LE(c.packetMs.minimum, c.packetMs.maximum);
        EXPECT_EQ(c.packetMs.minimum % c.packetMs.step, 0);
    }
    EXPECT_EQ(CodecFactsOf(0), nullptr);
    EXPECT_EQ(CodecFactsOf(28), nullptr);
}

// Each media type's offered coders hold the places 1..n once each, so that the list has no gap.
TEST(CodecFacts, OfferedPlacesRunWithoutAGap)
{
    for (MediaType media : {MediaType::Audio, MediaType::Video, MediaType::AppSharing}) {
        std::set<int> places;
        for (const CodecFacts& c : CodecTable())
            if (c.media == media && c.offered) { EXPECT_TRUE(places.insert(c.offered).second) << c.number; }
        const int n = OfferedCoders(media);
        EXPECT_GT(n, 0);
        EXPECT_EQ(places.size(), (size_t)n);
        for (int i = 0; i < n; i++) {
            const CodecFacts* c = CodecFactsOf(OfferedCoder(media, i));
            ASSERT_NE(c, nullptr) << i;
            EXPECT_EQ(c->media, media);
            EXPECT_EQ(c->offered, i + 1);
        }
        EXPECT_EQ(OfferedCoder(media, n), 0);
        EXPECT_EQ(OfferedCoder(media, -1), 0);
    }
}

// Every codec of the program: its number, its two names and its default payload type, with
// the numbers ranged by media (1 to 27 audio, 128 to 131 video, 192 to 194 sharing).
TEST(CodecFacts, EveryCodecOfTheProgram)
{
    struct Row {
        int number;
        const char* name;
        const char* name2;
        int pt;
    };
    const Row rows[] = {
        {1, "G711A", "G711_A", 8},       {2, "G711u", "G711_u", 0},       {3, "G723-53", "G723_53", 4},
        {4, "G723-63", "G723_63", 4},    {5, "G729", "G729", 18},         {6, "G729A", "G729A", 18},
        {7, "G729B", "G729B", 18},       {8, "G729AB", "G729AB", 18},     {9, "G726-40", "G726_40", 2},
        {10, "G726-32", "G726_32", 2},   {11, "G726-24", "G726_24", 2},   {12, "G726-16", "G726_16", 2},
        {13, "GSM", "GSM", 3},           {14, "DVI4", "DVI4", 5},         {15, "LPC", "LPC", 7},
        {16, "L16", "L16", 10},          {17, "ILBC", "ILBC", 0},         {18, "SPEEX", "SPEEX", 0},
        {19, "DTMF", "DTMF", 101},       {20, "CN", "CN", 19},            {21, "RED", "RED", 0},
        {22, "G722", "G722", 9},         {23, "G7221", "G7221", 0},       {24, "XPARENT", "XPARENT", 0},
        {25, "OPUS-NB", "OPUS_NB", 109}, {26, "OPUS-WB", "OPUS_WB", 109}, {27, "AMR-WB", "AMR_WB", 110},
        {128, "H264", "H264", 102},      {129, "VP8", "VP8", 107},        {130, "VP9", "VP9", 108},
        {131, "AV1", "AV1", 35},         {192, "JRFB", "JRFB", 5000},     {193, nullptr, "JRFB2", 5000},
        {194, nullptr, "VIDEO_CODER", 5000},
    };
    ASSERT_EQ(CodecTable().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); i++) {
        const Row& r = rows[i];
        const CodecFacts& c = CodecTable()[i];
        SCOPED_TRACE(r.number);
        EXPECT_EQ(c.number, r.number);
        if (r.name) {
            EXPECT_STREQ(c.name, r.name);
        } else {
            EXPECT_EQ(c.name, nullptr);
        }
        EXPECT_STREQ(c.name2, r.name2);
        EXPECT_EQ(c.defaultPt, r.pt);
        const MediaType media = r.number <= 27 ? MediaType::Audio : r.number <= 131 ? MediaType::Video
                                                                                    : MediaType::AppSharing;
        EXPECT_EQ(c.media, media);
    }
    EXPECT_EQ(CODEC_H264, 128);
    EXPECT_EQ(CODEC_VP8, 129);
    EXPECT_EQ(CODEC_VP9, 130);
    EXPECT_EQ(CODEC_AV1, 131);
    EXPECT_EQ(CODEC_JRFB, 192);
    EXPECT_EQ(CODEC_JRFB2, 193);
    EXPECT_EQ(CODEC_VIDEO_CODER, 194);
}

// What the video rows carry besides: the 90 kHz clock, the code the transcoding sessions know the
// codec by (H.264 2, VP8 1, every other number 0 like raw pictures), and how the endpoint cuts and
// reads its frames (VP9 in VP8's descriptor, AV1 read on VP8's path with its own key frames).
TEST(CodecFacts, VideoRowsTheCodersAndTheEndpointRun)
{
    struct Case {
        int number;
        TranscodingCode transcoding;
        VideoPayload payload;
    } cases[] = {
        {128, TRANSCODING_H264, VideoPayload::H264},
        {129, TRANSCODING_VP8, VideoPayload::Vp8},
        {130, TRANSCODING_RAW, VideoPayload::Vp8},
        {131, TRANSCODING_RAW, VideoPayload::Av1},
    };
    EXPECT_EQ(TRANSCODING_RAW, 0);
    EXPECT_EQ(TRANSCODING_VP8, 1);
    EXPECT_EQ(TRANSCODING_H264, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_TRUE(IsVideoCodec(c.number));
        EXPECT_EQ(RtpClockRate(*CodecFactsOf(c.number)), 90000u);
        EXPECT_EQ(TranscodingCodeOf(c.number), c.transcoding);
        EXPECT_EQ(VideoPayloadOf(c.number), c.payload);
    }
    for (int number : {0, 1, 22, 27, 127, 132, 192, 193, 194, -1}) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(IsVideoCodec(number));
        EXPECT_EQ(TranscodingCodeOf(number), TRANSCODING_RAW);
        EXPECT_EQ(VideoPayloadOf(number), VideoPayload::None);
    }
    // Speech runs at 8 kHz times its scale; sharing never reaches RTP.
    EXPECT_EQ(RtpClockRate(*CodecFactsOf(CODEC_G722)), 8000u);
    EXPECT_EQ(RtpClockRate(*CodecFactsOf(CODEC_OPUS_WB)), 48000u);
    EXPECT_EQ(RtpClockRate(*CodecFactsOf(CODEC_JRFB)), 8000u);
}

// The link's lists: the media executor's offer (OPUS-WB first, DTMF last; VP8 before H.264; no
// sharing coder) and the payload-type assignments every media of the link is given.
TEST(CodecFacts, LinkListsInTheirOrder)
{
    std::vector<int> audio, video, assigned;
    for (int i = 0; i < OfferedCoders(MediaType::Audio, CodecList::Link); i++)
        audio.push_back(OfferedCoder(MediaType::Audio, i, CodecList::Link));
    for (int i = 0; i < OfferedCoders(MediaType::Video, CodecList::Link); i++)
        video.push_back(OfferedCoder(MediaType::Video, i, CodecList::Link));
    for (int i = 0; i < LinkAssignedCoders(); i++) assigned.push_back(LinkAssignedCoder(i));
    EXPECT_EQ(audio, std::vector<int>({26, 22, 25, 1, 2, 5, 6, 7, 8, 19}));
    EXPECT_EQ(video, std::vector<int>({129, 128}));
    EXPECT_EQ(OfferedCoders(MediaType::AppSharing, CodecList::Link), 0);
    EXPECT_EQ(assigned, std::vector<int>({1, 2, 22, 25, 26, 5, 6, 7, 8, 129, 130, 131, 128}));
    EXPECT_EQ(LinkAssignedCoder(13), 0);
    EXPECT_EQ(LinkAssignedCoder(-1), 0);
    EXPECT_EQ(OfferedCoder(MediaType::Video, 2, CodecList::Link), 0);
}

}  // namespace
