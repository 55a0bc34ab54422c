// G.729 entry points: serial and octet frames, frame counter, silence compression frame types.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/codecs/g729.h"
#include "test/media/codecs/vector_files.h"
#include "media/codecs/g729_internal.h"

namespace {

struct Encoder {
    std::unique_ptr<G729EncoderState> st = std::make_unique<G729EncoderState>();
    explicit Encoder(int16_t vad) { G729EncoderInit(st.get(), vad); }
    std::vector<int16_t> Encode(const int16_t* pcm)
    {
        int16_t serial[82];
        G729Encode(st.get(), pcm, serial);
        return std::vector<int16_t>(serial, serial + 2 + serial[1]);
    }
};

struct Decoder {
    std::unique_ptr<G729DecoderState> st = std::make_unique<G729DecoderState>();
    Decoder() { G729DecoderInit(st.get()); }
    std::vector<int16_t> Decode(const int16_t* serial)
    {
        std::vector<int16_t> out(80);
        G729Decode(st.get(), serial, out.data());
        return out;
    }
};

TEST(G729Frames, FrameCounterContinuesAt256After32767)
{
    Encoder enc(0);
    int16_t pcm[80] = {};
    enc.Encode(pcm);
    EXPECT_EQ(enc.st->frameCount, 1);
    enc.st->frameCount = 32766;
    enc.Encode(pcm);
    EXPECT_EQ(enc.st->frameCount, 32767);
    enc.Encode(pcm);
    EXPECT_EQ(enc.st->frameCount, 256);
}

TEST(G729Frames, SilenceGivesSpeechFramesWithoutVadAndSidFramesWithIt)
{
    std::vector<int16_t> noise(80 * 200);
    uint32_t seed = 1;
    for (int16_t& s : noise) {
        seed = seed * 1103515245 + 12345;
        s = int16_t((seed >> 16) % 41) - 20;  // low-level noise
    }
    Encoder off(0), on(1);
    int sid = 0, none = 0;
    for (size_t i = 0; i < noise.size(); i += 80) {
        std::vector<int16_t> a = off.Encode(&noise[i]);
        ASSERT_EQ(a[0], 0x6B21);
        ASSERT_EQ(a[1], 80);
        for (size_t k = 2; k < a.size(); k++)
            ASSERT_TRUE(a[k] == 0x7F || a[k] == 0x81);
        std::vector<int16_t> b = on.Encode(&noise[i]);
        if (b[1] == 16) {
            sid++;
            EXPECT_EQ(b[17], 0x007F);  // the padding bit of the octet-aligned SID
        } else if (b[1] == 0) {
            none++;
        }
    }
    EXPECT_GT(sid, 0);
    EXPECT_GT(none, sid);
}

// The detector and the transmission controller reproduce the reference frame types.
TEST(G729Frames, FrameTypesFollowTheReferenceSequences)
{
    for (int n : {1, 2}) {
        std::vector<int16_t> pcm = ReadVectorWords("g729b/tstseq" + std::to_string(n) + ".bin");
        std::vector<int16_t> ref = ReadVectorWords("g729b/tstseq" + std::to_string(n) + "a.bit");
        Encoder enc(1);
        size_t pos = 0;
        for (size_t f = 0; f + 80 <= pcm.size(); f += 80) {
            std::vector<int16_t> s = enc.Encode(&pcm[f]);
            ASSERT_LT(pos + 1, ref.size());
            ASSERT_EQ(s[1], ref[pos + 1]) << "tstseq" << n << " frame " << f / 80;
            pos += 2 + ref[pos + 1];
        }
    }
}

TEST(G729Frames, OctetFramesMapToSerialFrames)
{
    struct Case {
        std::vector<uint8_t> octets;
        int16_t count;
    };
    const Case cases[] = {{{}, 0}, {{0xA5, 0x80}, 16}, {std::vector<uint8_t>(10, 0x00), 80}, {{0x01, 0x02, 0x03}, 24}};
    for (const Case& c : cases) {
        int16_t serial[82];
        G729OctetsToSerial(c.octets.data(), int(c.octets.size()), serial);
        EXPECT_EQ(serial[0], 0x6B21);
        ASSERT_EQ(serial[1], c.count);
        for (size_t o = 0; o < c.octets.size(); o++)
            for (int b = 0; b < 8; b++)
                EXPECT_EQ(serial[2 + o * 8 + b], ((c.octets[o] >> (7 - b)) & 1) ? 0x81 : 0x7F);
        uint8_t back[10];
        int n = G729SerialToOctets(serial, back);
        if (c.count == 80 || c.count == 16) {
            ASSERT_EQ(n, int(c.octets.size()));
            EXPECT_EQ(std::vector<uint8_t>(back, back + n), c.octets);
        } else {
            EXPECT_EQ(n, 0);
        }
    }
}

TEST(G729Frames, PayloadLengthDecidesTheFrameType)
{
    // 10 octets of zeros are a valid speech frame, not an erasure.
    int16_t serial[82];
    uint8_t zeros[10] = {};
    G729OctetsToSerial(zeros, 10, serial);
    Decoder d;
    d.Decode(serial);
    EXPECT_EQ(d.st->parm[0], 0);
    EXPECT_EQ(d.st->parm[1], 1);
    uint8_t sid[2] = {0x12, 0x34};
    G729OctetsToSerial(sid, 2, serial);
    d.Decode(serial);
    EXPECT_EQ(d.st->parm[0], 0);
    EXPECT_EQ(d.st->parm[1], 2);
    G729OctetsToSerial(sid, 1, serial);  // neither speech nor SID: not transmitted
    d.Decode(serial);
    EXPECT_EQ(d.st->parm[1], 0);
}

TEST(G729Frames, CountOutsideTheFrameIsAnErasure)
{
    // Only the two header words exist: a count above 80 (or negative) must not be followed.
    for (int16_t count : {int16_t(81), int16_t(1000), int16_t(-1), int16_t(-32768)}) {
        std::vector<int16_t> header = {0x6B21, count};
        std::vector<int16_t> erased(82, 0);
        erased[0] = 0x6B21;
        erased[1] = 80;
        Decoder a, b;
        std::vector<int16_t> speech(82, 0x7F);
        speech[0] = 0x6B21;
        speech[1] = 80;
        a.Decode(speech.data());
        b.Decode(speech.data());
        EXPECT_EQ(a.Decode(header.data()), b.Decode(erased.data())) << count;
        EXPECT_EQ(a.st->parm[0], 1);
    }
}

TEST(G729Frames, EmptyFrameIsComfortNoiseOrErasureBySyncWord)
{
    int16_t good[2] = {0x6B21, 0};
    int16_t bad[2] = {0x6B20, 0};
    Decoder d;
    d.Decode(good);
    EXPECT_EQ(d.st->parm[0], 0);
    d.Decode(bad);
    EXPECT_EQ(d.st->parm[0], 1);
}

TEST(G729Frames, FirstSubframeLagDecoding)
{
    struct Case {
        int16_t index, t0, frac;
    };
    for (const Case& c : {Case{196, 85, -1}, Case{197, 85, 0}, Case{198, 86, 0}, Case{0, 19, 1}}) {
        int16_t t0 = 0, frac = 0;
        g729::G729DecLag3(c.index, 0, &t0, &frac);
        EXPECT_EQ(t0, c.t0) << c.index;
        EXPECT_EQ(frac, c.frac) << c.index;
    }
    int16_t min = 0, max = 0;
    EXPECT_EQ(g729::G729EncLag3(85, 0, &min, &max, 0), 197);
    EXPECT_EQ(g729::G729EncLag3(86, 0, &min, &max, 0), 198);
    EXPECT_EQ(g729::G729EncLag3(84, 1, &min, &max, 0), 3 * 84 - 58 + 1);
}

}  // namespace
