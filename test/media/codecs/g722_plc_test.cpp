// The concealment's reset state, its decoder hooks, and its counters across bursts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "media/codecs/g722.h"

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

}  // namespace
