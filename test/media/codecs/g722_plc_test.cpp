// The concealment's reset state, its decoder hooks, and its counters across bursts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "media/codecs/g722.h"
#include "media/codecs/g722_plc_internal.h"
#include "test/media/codecs/vector_files.h"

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

// The pitch drift of a new burst from the pitch history (newest first): the first change that is
// not 0 and is small against the newer pitch (size times 20 below it), over its distance, in
// 1/64 samples per block, limited to -64 .. 128.
struct DriftCase {
    i16 history[5];
    i16 drift;
};

const DriftCase kDrifts[] = {
    {{100, 100, 100, 100, 100}, 0},
    {{101, 100, 100, 100, 100}, 64},
    {{102, 100, 100, 100, 100}, 128},
    {{130, 128, 128, 128, 128}, 128},
    {{103, 100, 100, 100, 100}, 128},  // 192, limited
    {{99, 100, 100, 100, 100}, -64},
    {{97, 100, 100, 100, 100}, -64},  // -192, limited
    {{100, 100, 98, 98, 98}, 64},     // 2 over two blocks
    {{100, 100, 100, 97, 97}, 64},    // 3 over three blocks
    {{100, 100, 100, 100, 96}, 64},   // 4 over four blocks
    {{100, 90, 88, 88, 88}, 64},      // 10 is too large a step: the next change counts
    {{100, 90, 90, 90, 90}, 0},
    {{41, 40, 40, 40, 40}, 64},
    {{40, 41, 40, 40, 40}, -64},
};

TEST(G722Plc, PitchDriftOfANewBurst)
{
    auto p = std::make_unique<G722PlcState>();
    G722State dec;
    i16 out[kG722PlcFrame];
    for (const DriftCase& c : kDrifts) {
        G722DecoderReset(&dec);
        G722PlcReset(p.get());
        memcpy(p->pitchHistory, c.history, sizeof(c.history));
        p->pitch = c.history[0];
        G722PlcConceal(p.get(), &dec, out);
        EXPECT_EQ(p->pitchDrift, c.drift) << c.history[0] << " " << c.history[1] << " " << c.history[2] << " "
                                          << c.history[3] << " " << c.history[4];
        // From the second lost block on the pitch follows the drift.
        G722PlcConceal(p.get(), &dec, out);
        EXPECT_EQ(p->pitch, std::clamp(c.history[0] + c.drift / 64, 40, 265));
    }
}

// Speech decoded into the concealment, then lost blocks: the sixth resets both sub-band decoders
// and the recovery trackers, and none before it does so for both.
TEST(G722Plc, SixthLostBlockResetsBothBands)
{
    std::vector<u8> codes = ReadVectorBytes("g722/codsp.cod");
    auto p = std::make_unique<G722PlcState>();
    G722State dec;
    G722DecoderReset(&dec);
    G722PlcReset(p.get());
    i16 frame[kG722PlcFrame / 2], out[kG722PlcFrame];
    for (int f = 0; f < 200; f++) {
        for (int i = 0; i < kG722PlcFrame / 2; i++)
            frame[i] = codes[size_t(f * kG722PlcFrame / 2 + i)];
        G722PlcDecode(frame, out, 1, kG722PlcFrame, &dec, p.get(), false);
    }
    auto reset = [&] {
        return p->bandFrozen[0] && p->bandFrozen[1] && dec.detl == 32 && dec.nbl == 0 && dec.deth == 8 &&
               dec.nbh == 0 && dec.al[1] == 0 && dec.bl[1] == 0 && dec.ah[1] == 0 && dec.bh[1] == 0 &&
               p->lowLevel == 1024 && p->nblTrack == 0 && p->nbhTrack == 0;
    };
    for (int n = 1; n <= 5; n++) {
        G722PlcDecode(frame, out, 1, kG722PlcFrame, &dec, p.get(), true);
        ASSERT_FALSE(reset()) << "lost block " << n;
    }
    G722PlcDecode(frame, out, 1, kG722PlcFrame, &dec, p.get(), true);
    EXPECT_TRUE(reset());
    EXPECT_EQ(p->lostCount, 6);
}

}  // namespace
