// The concealment's reset state, its decoder hooks, and its counters across bursts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "media/codecs/g722.h"
#include "media/codecs/g722_plc_internal.h"

namespace {

TEST(G722Plc, ResetState)
{
    auto p = std::make_unique<G722PlcState>();
    memset(p.get(), 0x5A, sizeof(*p));
    G722PlcReset(p.get());
    EXPECT_EQ(p->lpc[0], 4096);
    EXPECT_EQ(p->lpcPrev[0], 4096);
    EXPECT_EQ(p->lpc[1], 0);
    EXPECT_EQ(p->pitch, 50);
    for (i16 h : p->pitchHistory)
        EXPECT_EQ(h, 50);
    EXPECT_EQ(p->goodCount, 9);
    EXPECT_EQ(p->lostCount, 0);
    EXPECT_EQ(p->lowLevel, 1024);
    EXPECT_EQ(p->decimExp, 31);
    EXPECT_EQ(p->coarsePitch, 96);
    EXPECT_EQ(p->history[100], 0);
}

TEST(G722Plc, Hooks)
{
    auto p = std::make_unique<G722PlcState>();
    G722PlcReset(p.get());
    EXPECT_EQ(G722PlcNeutralScale(12345, p.get(), 51, 3936, 2), 12345);
    EXPECT_EQ(G722PlcNeutralPass(-321, p.get(), 1), -321);
    // The ceiling rises with the good-frame count: b + a * step[n].
    EXPECT_EQ(G722PlcHighScaleHook(20000, p.get(), 51, 3936, 0), 3936 + 51);
    EXPECT_EQ(G722PlcHighScaleHook(20000, p.get(), 102, 2654, 1), 2654 + 102 * 81);
    EXPECT_EQ(G722PlcHighScaleHook(1000, p.get(), 51, 3936, 7), 1000);
    // The high-pass removes a constant; its tracking form passes its input but keeps step.
    i16 y = 0;
    for (int i = 0; i < 400; i++)
        y = G722PlcHighPass(4000, p.get(), 0);
    EXPECT_LE(std::abs(y), 2);
    G722PlcReset(p.get());
    EXPECT_EQ(G722PlcHighPass(4000, p.get(), 1), 3880);  // 0.97 of the first step
    G722PlcReset(p.get());
    EXPECT_EQ(G722PlcHighPassTrack(4000, p.get(), 1), 4000);
    EXPECT_EQ(G722PlcHighPass(4000, p.get(), 1), 3764);  // continues from the tracked memory
}

TEST(G722Plc, GoodCountAcrossBursts)
{
    auto d = std::make_unique<G722DecoderState>();
    G722DecoderInit(d.get(), false);
    G722State enc;
    G722EncoderInit(&enc);
    u32 seed = 7;
    auto frame = [&](bool lost) {
        for (int i = 0; i < 80; i++) {
            i16 pcm[2], out[2];
            for (i16& x : pcm) {
                seed = seed * 1103515245 + 12345;
                x = i16((seed >> 16) % 2001 - 1000);
            }
            u8 code = G722EncodePair(&enc, pcm);
            lost ? G722ConcealByte(d.get(), out) : (void)G722DecodeByte(d.get(), 1, code, out);
        }
    };
    for (int i = 0; i < 12; i++) {
        frame(false);
        EXPECT_EQ(d->plc.goodCount, 9);
    }
    for (int n = 1; n <= 3; n++) {
        frame(true);
        EXPECT_EQ(d->plc.lostCount, n);
        EXPECT_EQ(d->plc.goodCount, 0);
    }
    for (int g = 1; g <= 12; g++) {
        frame(false);
        EXPECT_EQ(d->plc.goodCount, g < 9 ? g : 9);
        EXPECT_EQ(d->plc.lostCount, 0);
        EXPECT_EQ(d->plc.burstLength, 3);
    }
}

// First good frame after a loss whose decoded signal trails the continuation by `shift`
// samples; returns the frame after post-processing.
std::vector<i16> Recover(int shift, i16 lag, G722PlcState* p)
{
    G722PlcReset(p);
    p->pitch = 100;
    p->periodGain = 16384;
    p->voicing = 8000;
    p->lostCount = 1;
    p->goodCount = 0;
    p->resyncLag = lag;
    auto wave = [](int t) { return i16(8000 * std::sin(2 * M_PI * t / 100.0)); };
    for (int k = 0; k < kG722PlcExtLen; k++)
        p->extrapolation[k] = wave(k);
    std::vector<i16> frame(kG722PlcFrame);
    for (int t = 0; t < kG722PlcFrame; t++)
        frame[t] = wave(kG722PlcFrame + t - shift);
    G722PlcPostFrame(p, frame.data());
    return frame;
}

TEST(G722Plc, RecoveryWarpsOnlyWithinTheLagLimit)
{
    auto p = std::make_unique<G722PlcState>();
    auto changedAfter = [](const std::vector<i16>& got, int shift, int from) {
        int changed = 0;
        for (int t = from; t < kG722PlcFrame; t++)
            changed += std::abs(got[t] - i16(8000 * std::sin(2 * M_PI * (kG722PlcFrame + t - shift) / 100.0))) > 2;
        return changed;
    };
    // A lag of 22 is refined and the first 144 samples are warped.
    std::vector<i16> warped = Recover(22, 22, p.get());
    EXPECT_EQ(p->resyncLag, 22);
    EXPECT_GT(changedAfter(warped, 22, 40), 50);
    EXPECT_EQ(changedAfter(warped, 22, 144), 0);
    EXPECT_EQ(p->goodCount, 1);
    EXPECT_EQ(p->lostCount, 0);
    EXPECT_EQ(p->burstLength, 1);
    // Refined to 28, beyond the limit of 26: no warp, only the 40-sample cross-fade.
    std::vector<i16> faded = Recover(28, 26, p.get());
    EXPECT_EQ(p->resyncLag, 0);
    EXPECT_EQ(changedAfter(faded, 28, 40), 0);
    EXPECT_GT(changedAfter(faded, 28, 0), 10);
}

}  // namespace
