#include "media/codec_facts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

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

}  // namespace
