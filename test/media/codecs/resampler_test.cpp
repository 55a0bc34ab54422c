// Polyphase resampler: the fixed type-0 cases, block and in-place behaviour, DC gain and the
// frequency response (Goertzel) of every type.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "media/codecs/resampler.h"
#include "media/codecs/resampler_tables.h"
#include "test/media/codecs/signal_util.h"

using namespace signal_util;

namespace {

// in : out per block, for both directions (down: in -> out, up: out -> in).
struct Ratio {
    u16 type;
    int high;  // samples on the high-rate side per block
    int low;
};

const Ratio kRatios[] = {{0, 2, 1}, {1, 3, 1}, {2, 4, 1}, {3, 6, 1}, {4, 3, 2}, {5, 4, 3}, {6, 8, 3}};

std::vector<i16> Down(u16 type, const std::vector<i16>& in, int blockOut)
{
    const Ratio& r = kRatios[type];
    ResamplerDownState s;
    ResamplerDownInit(&s, type);
    size_t blocks = in.size() / size_t(r.high);
    std::vector<i16> out(blocks * size_t(r.low));
    for (size_t o = 0; o < out.size(); o += size_t(blockOut)) {
        size_t n = std::min(size_t(blockOut), out.size() - o);
        ResamplerDown(&s, in.data() + o / size_t(r.low) * size_t(r.high), u16(n), out.data() + o);
    }
    return out;
}

std::vector<i16> Up(u16 type, const std::vector<i16>& in, int blockIn)
{
    const Ratio& r = kRatios[type];
    ResamplerUpState s;
    ResamplerUpInit(&s, type);
    std::vector<i16> out(in.size() / size_t(r.low) * size_t(r.high));
    for (size_t i = 0; i < in.size(); i += size_t(blockIn)) {
        size_t n = std::min(size_t(blockIn), in.size() - i);
        ResamplerUp(&s, in.data() + i, u16(n), out.data() + i / size_t(r.low) * size_t(r.high));
    }
    return out;
}

}  // namespace

TEST(Resampler, DownType0ConstantReachesUnitGainWhenHistoryIsFull)
{
    std::vector<i16> in(200, 1000);
    std::vector<i16> out = Down(0, in, 100);
    i32 partial = 16384;
    for (int j = 0; j < 16; j++) {
        // Output j sees the 2j + 1 newest inputs: the filter's last 2j + 1 taps.
        partial = 16384;
        for (int t = 0; t < 2 * j + 1; t++) {
            int k = 32 - t;
            partial += 1000 * kDown0[k > 16 ? 32 - k : k];
        }
        EXPECT_EQ(out[size_t(j)], partial >> 15) << j;
    }
    for (size_t j = 16; j < out.size(); j++)
        ASSERT_EQ(out[j], (1000 * 32773 + 16384) >> 15) << j;
    EXPECT_EQ(out[16], 1000);
}

TEST(Resampler, UpType0ImpulseGivesTheAlignedTapOnTheNinthPair)
{
    std::vector<i16> in(20, 0);
    in[0] = 16384;
    std::vector<i16> out = Up(0, in, 1);
    EXPECT_EQ(out[2 * 8], (16384 * 29511 + 16384) >> 15);
    EXPECT_EQ(out[2 * 8], 14756);
    // The impulse response walks through branch A (even outputs) and the half branch (odd).
    for (int p = 0; p < 16; p++) {
        EXPECT_EQ(out[size_t(2 * p)], (16384 * kUpAligned[15 - p] + 16384) >> 15) << p;
        int h = 15 - p;
        EXPECT_EQ(out[size_t(2 * p + 1)], (16384 * kUpHalf[h < 8 ? h : 15 - h] + 16384) >> 15) << p;
    }
    for (size_t i = 32; i < out.size(); i++)
        EXPECT_EQ(out[i], 0);
}

TEST(Resampler, FullScaleClampsInsteadOfWrapping)
{
    // Signs that follow the down-sampling filter drive the sum past 2^30 in both directions.
    std::vector<i16> in(66), neg(66);
    for (int i = 0; i < 33; i++) {
        int k = i > 16 ? 32 - i : i;
        in[size_t(2 * i)] = kDown0[k] >= 0 ? 32767 : -32768;
        neg[size_t(2 * i)] = kDown0[k] >= 0 ? -32768 : 32767;
    }
    // Output 16 is taken after input 32: the history then holds inputs 0 .. 32 in order, so
    // feed the pattern through the even positions only and read the output that sees it.
    std::vector<i16> seq(66), seqNeg(66);
    for (int i = 0; i < 33; i++) {
        seq[size_t(i)] = in[size_t(2 * i)];
        seqNeg[size_t(i)] = neg[size_t(2 * i)];
    }
    EXPECT_EQ(Down(0, seq, 1)[16], 32767);
    EXPECT_EQ(Down(0, seqNeg, 1)[16], -32768);
    std::vector<i16> upIn(16), upNeg(16);
    for (int i = 0; i < 16; i++) {
        upIn[size_t(i)] = kUpAligned[i] >= 0 ? 32767 : -32768;
        upNeg[size_t(i)] = kUpAligned[i] >= 0 ? -32768 : 32767;
    }
    EXPECT_EQ(Up(0, upIn, 16)[30], 32767);
    EXPECT_EQ(Up(0, upNeg, 16)[30], -32768);
}

TEST(Resampler, IncompleteBlocksAndUnknownTypesLeaveTheOutputAlone)
{
    std::vector<i16> in(64, 1234);
    std::vector<i16> out(16, 7777);
    ResamplerDownState d;
    ResamplerDownInit(&d, 4);
    ResamplerDown(&d, in.data(), 5, out.data());  // two blocks of 3 -> 2
    EXPECT_NE(out[3], 7777);
    EXPECT_EQ(out[4], 7777);
    EXPECT_EQ(d.pos, 6);

    std::fill(out.begin(), out.end(), 7777);
    ResamplerDownInit(&d, 7);
    ResamplerDown(&d, in.data(), 16, out.data());
    ResamplerUpState u;
    ResamplerUpInit(&u, 9);
    ResamplerUp(&u, in.data(), 8, out.data());
    for (i16 v : out)
        EXPECT_EQ(v, 7777);

    ResamplerDownInit(&d, 5);
    ResamplerDown(&d, in.data(), 2, out.data());  // types 5 and 6 need 3 outputs
    EXPECT_EQ(out[0], 7777);
    EXPECT_EQ(d.pos, 0);
    ResamplerUpInit(&u, 6);
    ResamplerUp(&u, in.data(), 2, out.data());
    EXPECT_EQ(out[0], 7777);
}

TEST(Resampler, BlockSizeDoesNotChangeTheResult)
{
    std::vector<i16> speechLike = Tone(440, 48000, 9000, 4800);
    std::vector<i16> t2 = Tone(3100, 48000, 7000, 4800, 1.0);
    for (size_t i = 0; i < speechLike.size(); i++)
        speechLike[i] = i16(speechLike[i] + t2[i]);
    for (const Ratio& r : kRatios) {
        // 24 low-rate samples is a whole number of blocks for every type.
        std::vector<i16> whole = Down(r.type, speechLike, 24 * 100);
        std::vector<i16> small = Down(r.type, speechLike, r.low);
        EXPECT_EQ(whole, small) << "down type " << r.type;
        std::vector<i16> lowIn(speechLike.begin(), speechLike.begin() + 2400);
        std::vector<i16> upWhole = Up(r.type, lowIn, 2400);
        std::vector<i16> upSmall = Up(r.type, lowIn, r.low);
        EXPECT_EQ(upWhole, upSmall) << "up type " << r.type;
    }
}

TEST(Resampler, UpSamplesInPlaceWithTheInputAtTheTail)
{
    std::vector<i16> in = Tone(1000, 8000, 12000, 160);
    for (const Ratio& r : kRatios) {
        std::vector<i16> expect = Up(r.type, in, 24 * 6);
        // 144 inputs: a whole number of blocks for every type.
        size_t outCount = 144 / size_t(r.low) * size_t(r.high);
        std::vector<i16> buf(outCount);
        std::copy(in.begin(), in.begin() + 144, buf.end() - 144);
        ResamplerUpState s;
        ResamplerUpInit(&s, r.type);
        ResamplerUp(&s, buf.data() + (outCount - 144), 144, buf.data());
        EXPECT_TRUE(std::equal(buf.begin(), buf.end(), expect.begin())) << "type " << r.type;
    }
    // Down-sampling in place over the same buffer.
    std::vector<i16> hi = Tone(1000, 16000, 12000, 320);
    std::vector<i16> expect = Down(0, hi, 160);
    ResamplerDownState d;
    ResamplerDownInit(&d, 0);
    ResamplerDown(&d, hi.data(), 160, hi.data());
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), hi.begin()));
}

// Flat to 0.5 dB up to 3 kHz; the band edge at 3.4 kHz is about 3 dB down (cut-off 3.6 kHz).
::testing::AssertionResult InPassBand(double db, double f)
{
    bool ok = f <= 3000 ? std::fabs(db) <= 0.5 : (db > -4.0 && db < 0.5);
    return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "gain " << db << " dB";
}

// Low rate 8000 Hz; the high rate follows from the type's ratio.
TEST(Resampler, FrequencyResponsePassesTheBandAndRejectsImages)
{
    const double low = 8000;
    for (const Ratio& r : kRatios) {
        double high = low * r.high / r.low;
        for (double f : {0.0, 300.0, 1000.0, 2000.0, 3000.0, 3400.0}) {
            // Down: a tone at the high rate keeps its level and stays clean.
            std::vector<i16> in = f == 0 ? std::vector<i16>(size_t(high), 8000) : Tone(f, high, 8000, size_t(high));
            std::vector<i16> out = Down(r.type, in, r.low);
            size_t from = 100, count = 6000;
            double gain = f == 0 ? double(out[from]) / 8000 : ToneAmplitude(out, f, low, from, count) / 8000;
            EXPECT_TRUE(InPassBand(20 * std::log10(gain), f)) << "down type " << r.type << " at " << f;
            if (f > 0)
                EXPECT_GT(ToneSnrDb(out, f, low, from, count), 40) << "down type " << r.type << " at " << f;
            // Up: a tone at the low rate keeps its level; its images above 4 kHz are rejected.
            std::vector<i16> lowIn = f == 0 ? std::vector<i16>(8000, 8000) : Tone(f, low, 8000, 8000);
            std::vector<i16> up = Up(r.type, lowIn, r.low);
            size_t upCount = size_t(high / 2);
            double upGain = f == 0 ? double(up[200]) / 8000 : ToneAmplitude(up, f, high, 200, upCount) / 8000;
            EXPECT_TRUE(InPassBand(20 * std::log10(upGain), f)) << "up type " << r.type << " at " << f;
            if (f > 0) {
                EXPECT_GT(ToneSnrDb(up, f, high, 200, upCount), 35) << "up type " << r.type << " at " << f;
                double image = ToneAmplitude(up, low - f, high, 200, upCount) / 8000;
                if (f <= 3000)
                    EXPECT_LT(20 * std::log10(image + 1e-9), -30) << "up type " << r.type << " image of " << f;
            }
        }
        // Down: a tone between 4.6 kHz and the high rate's Nyquist frequency must not alias.
        for (double f = 4600; f < high / 2; f += 700) {
            std::vector<i16> in = Tone(f, high, 8000, size_t(high));
            std::vector<i16> out = Down(r.type, in, r.low);
            double alias = std::fmod(f, low);
            if (alias > low / 2)
                alias = low - alias;
            double level = ToneAmplitude(out, alias, low, 100, 6000) / 8000;
            EXPECT_LT(20 * std::log10(level + 1e-9), -30) << "down type " << r.type << " at " << f;
        }
    }
}
