// Polyphase resampler: the type-0 cases, full-scale clamping, block and in-place behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "media/codecs/resampler.h"
#include "media/codecs/resampler_tables.h"
#include "test/media/codecs/resampler_runs.h"
#include "test/media/codecs/signal_util.h"

using namespace resampler_runs;
using namespace signal_util;

namespace {

constexpr int kDown0Taps = kResamplerDownLengths[0];
constexpr int kUpTaps = kResamplerUpLength;

// Tap k (oldest first) of the type-0 down-sampling filter, stored as its first half.
int Down0Tap(int k)
{
    return kDown0[k < kDown0Taps - 1 - k ? k : kDown0Taps - 1 - k];
}

// Tap k of the type-0 half-sample branch, stored as its first half.
int HalfTap(int k)
{
    return kUp2Half[k < kUpTaps - 1 - k ? k : kUpTaps - 1 - k];
}

}  // namespace

TEST(Resampler, DownType0ConstantReachesUnitGainWhenHistoryIsFull)
{
    std::vector<i16> in(400, 1000);
    std::vector<i16> out = Down(0, in, 100);
    const int full = (kDown0Taps - 1) / 2;  // output `full` is the first with a full history
    for (int j = 0; j < full; j++) {
        // Output j sees the 2j + 1 newest inputs: the filter's last 2j + 1 taps.
        i32 partial = 16384;
        for (int t = 0; t < 2 * j + 1; t++)
            partial += 1000 * Down0Tap(kDown0Taps - 1 - t);
        EXPECT_EQ(out[size_t(j)], partial >> 15) << j;
    }
    for (size_t j = size_t(full); j < out.size(); j++)
        ASSERT_EQ(out[j], 1000) << j;
}

TEST(Resampler, UpType0ImpulseWalksThroughBothBranches)
{
    std::vector<i16> in(kUpTaps + 8, 0);
    in[0] = 16384;
    std::vector<i16> out = Up(0, in, 1);
    // The impulse comes out of branch A (even outputs) and the half branch (odd) as it ages
    // through the history; A reproduces it kResamplerUpDelay inputs later.
    for (int p = 0; p < kUpTaps; p++) {
        EXPECT_EQ(out[size_t(2 * p)], (16384 * kUp2Aligned[kUpTaps - 1 - p] + 16384) >> 15) << p;
        EXPECT_EQ(out[size_t(2 * p + 1)], (16384 * HalfTap(kUpTaps - 1 - p) + 16384) >> 15) << p;
    }
    for (size_t i = 2 * kUpTaps; i < out.size(); i++)
        EXPECT_EQ(out[i], 0);
    int peak = int(std::max_element(out.begin(), out.end()) - out.begin());
    EXPECT_EQ(peak, 2 * kResamplerUpDelay);
}

TEST(Resampler, FullScaleClampsInsteadOfWrapping)
{
    // Inputs with the signs of the taps drive the sum far past 2^30 in both directions. Output
    // j of the down-sampler is taken right after input 2j, so output (taps - 1) / 2 sees inputs
    // 0 .. taps - 1 in order.
    std::vector<i16> pos(2 * kDown0Taps), neg(2 * kDown0Taps);
    for (int k = 0; k < kDown0Taps; k++) {
        pos[size_t(k)] = Down0Tap(k) >= 0 ? 32767 : -32768;
        neg[size_t(k)] = Down0Tap(k) >= 0 ? -32768 : 32767;
    }
    const size_t full = (kDown0Taps - 1) / 2;
    EXPECT_EQ(Down(0, pos, 1)[full], 32767);
    EXPECT_EQ(Down(0, neg, 1)[full], -32768);

    // The half-sample branch's taps add up to more than 2 in magnitude: a 32-bit sum of them
    // over full-scale input would wrap.
    i64 magnitude = 0;
    for (int k = 0; k < kUpTaps; k++)
        magnitude += std::abs(HalfTap(k));
    ASSERT_GT(magnitude * 32768, i64(1) << 31);
    std::vector<i16> upPos(kUpTaps), upNeg(kUpTaps);
    for (int k = 0; k < kUpTaps; k++) {
        upPos[size_t(k)] = HalfTap(k) >= 0 ? 32767 : -32768;
        upNeg[size_t(k)] = HalfTap(k) >= 0 ? -32768 : 32767;
    }
    // Output 2k + 1 is the half branch after input k; after the last input the history holds
    // the whole pattern.
    EXPECT_EQ(Up(0, upPos, kUpTaps)[2 * kUpTaps - 1], 32767);
    EXPECT_EQ(Up(0, upNeg, kUpTaps)[2 * kUpTaps - 1], -32768);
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
