// The dual-tone generator on its own: gains, the end of a burst at its zero crossing, loops,
// appended requests and the cap on a sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/audioio/tone_generator.h"

namespace {

TEST(ToneGenerator, GainsOfLevelsAndDepths)
{
    struct Case {
        int level;
        bool depth;
        double gain;  // Q15
    } cases[] = {
        {2560, false, 32768},  {30000, false, 32768}, {-30208, false, 0}, {-30207, false, 0.5},
        {0, false, 32768 * std::pow(2.0, -2560.0 / 1536)}, {-2560, false, 32768 * std::pow(2.0, -5120.0 / 1536)},
        {0, true, 16384},      {1536, true, 32768},   {-31232, true, 0},  {-768, true, 32768 * std::pow(2.0, -2304.0 / 1536)},
    };
    for (const Case& c : cases) {
        const u16 g = c.depth ? ToneDepthGain(c.level) : ToneLevelGain(c.level);
        // Within 0.1 % (the table is interpolated) or one unit.
        EXPECT_NEAR(g, c.gain, std::max(1.0, c.gain * 0.001)) << c.level << (c.depth ? " depth" : "");
    }
}

TEST(ToneGenerator, ABurstEndsAtTheNextZeroCrossing)
{
    ToneGenerator g;
    const DualTone r = {100, 0, 1000, 0, 0, kToneLevelOff};
    ASSERT_TRUE(g.Start(0, 1, &r));
    std::vector<i16> s(3200, 1234);
    g.Run(g.state, s.data(), s.size(), 1, false);
    EXPECT_FALSE(g.InProgress());
    int peak = 0;
    for (size_t i = 0; i < 1600; i++) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    EXPECT_NEAR(peak, 32767 * std::pow(2.0, -2560.0 / 1536), 40);
    // Past 1600 samples the wave runs on to its zero crossing, then the signal passes unchanged.
    size_t end = 1600;
    while (end < s.size() && s[end] != 1234) end++;
    ASSERT_LT(end, 1600u + 16);  // within one period of 1 kHz
    // The last sample written is the first one on the other side of zero (or zero).
    EXPECT_TRUE(s[end - 1] == 0 || (s[end - 1] < 0) != (s[end - 2] < 0)) << s[end - 2] << " " << s[end - 1];
    for (size_t i = end; i < s.size(); i++) ASSERT_EQ(s[i], 1234) << i;
}

TEST(ToneGenerator, ALoopRestartsAfterTheLeadPause)
{
    ToneGenerator g;
    const DualTone r[2] = {{0, 10, 0, kToneLevelOff, 0, kToneLevelOff}, {10, 10, 500, 0, 0, kToneLevelOff}};
    ASSERT_TRUE(g.Start(TONE_LOOP, 2, r));
    std::vector<i16> s(16 * 70, 0);
    g.Run(g.state, s.data(), s.size(), 1, false);
    // 10 ms pause, then bursts of 10 ms every 20 ms: the pause is not repeated.
    auto sound = [&](unsigned ms) {
        bool any = false;
        for (unsigned i = ms * 16 + 24; i < ms * 16 + 136; i++) any = any || s[i] != 0;
        return any;
    };
    EXPECT_FALSE(sound(0));
    EXPECT_TRUE(sound(10));
    EXPECT_FALSE(sound(20));
    EXPECT_TRUE(sound(30));
    EXPECT_FALSE(sound(40));
    EXPECT_TRUE(sound(50));
    EXPECT_TRUE(g.InProgress());
    // A stopped loop finishes its wave and ends instead of restarting.
    g.Stop(true);
    std::vector<i16> rest(1600, 0);
    g.Run(g.state, rest.data(), rest.size(), 1, false);
    EXPECT_FALSE(g.InProgress());
}

TEST(ToneGenerator, RequestsWithTheSameFlagsAppendOthersReplace)
{
    ToneGenerator g;
    const DualTone a[2] = {{100, 0, 400, 0, 0, kToneLevelOff}, {100, 0, 400, 0, 0, kToneLevelOff}};
    ASSERT_TRUE(g.Start(TONE_BOTH, 2, a));
    std::vector<i16> s(16 * 150, 0);
    g.Run(g.state, s.data(), s.size(), 1, false);  // into the second record
    EXPECT_FALSE(g.Start(TONE_BOTH, 2, a));
    EXPECT_EQ(g.Count(), 3u);  // the one still playing and the two new ones
    EXPECT_FALSE(g.Start(TONE_PEER, 1, a));
    EXPECT_EQ(g.Count(), 1u);
}

TEST(ToneGenerator, ANewRequestPlaysOnlyItsOwnRecords)
{
    // Earlier sequences that have ended are not played again, and however many requests come,
    // each one still plays.
    ToneGenerator g;
    const DualTone low = {20, 0, 400, 0, 0, kToneLevelOff};
    const DualTone high = {20, 0, 2000, 0, 0, kToneLevelOff};
    ASSERT_TRUE(g.Start(0, 1, &low));
    std::vector<i16> s(16 * 40, 0);
    g.Run(g.state, s.data(), s.size(), 1, false);
    ASSERT_FALSE(g.InProgress());
    for (unsigned i = 0; i < ToneGenerator::kMaxRecords + 10; i++) {
        ASSERT_TRUE(g.Start(0, 1, &high)) << i;
        std::fill(s.begin(), s.end(), 0);
        g.Run(g.state, s.data(), s.size(), 1, false);
        ASSERT_FALSE(g.InProgress()) << i;
        // 2 kHz crosses zero every 4 samples, 400 Hz every 20: count the sign changes of 20 ms.
        int crossings = 0;
        for (size_t k = 1; k < 320; k++) crossings += (s[k - 1] < 0) != (s[k] < 0);
        ASSERT_GT(crossings, 60) << "request " << i << " played an earlier tone";
    }
}

TEST(ToneGenerator, OtherFlagsReplaceAPlayingToneAndTheNewOnePlays)
{
    ToneGenerator g;
    const DualTone first = {200, 0, 400, 0, 0, kToneLevelOff};
    ASSERT_TRUE(g.Start(0, 1, &first));
    std::vector<i16> s(16 * 50, 0);
    g.Run(g.state, s.data(), s.size(), 1, false);
    ASSERT_TRUE(g.InProgress());
    const DualTone second = {100, 0, 1000, 0, 0, kToneLevelOff};
    g.Start(TONE_BOTH, 1, &second);
    ASSERT_TRUE(g.InProgress());
    EXPECT_EQ(g.Flags(), unsigned{TONE_BOTH});
    std::fill(s.begin(), s.end(), 0);
    g.Run(g.state, s.data(), s.size(), 1, false);
    int peak = 0, crossings = 0;
    for (size_t k = 1; k < s.size(); k++) {
        peak = std::max(peak, std::abs(static_cast<int>(s[k])));
        crossings += (s[k - 1] < 0) != (s[k] < 0);
    }
    EXPECT_GT(peak, 10000);
    EXPECT_NEAR(crossings, 100, 4);  // 1 kHz for 50 ms
    // A replacement with records of no length ends the tone.
    const DualTone empty = {0, 0, 0, kToneLevelOff, 0, kToneLevelOff};
    EXPECT_TRUE(g.Start(TONE_PEER, 1, &empty));
    EXPECT_FALSE(g.InProgress());
}

TEST(ToneGenerator, ASequenceIsCapped)
{
    ToneGenerator g;
    std::vector<DualTone> many(ToneGenerator::kMaxRecords + 100, DualTone{10, 10, 400, 0, 0, kToneLevelOff});
    g.Start(0, static_cast<unsigned>(many.size()), many.data());
    EXPECT_EQ(g.Count(), ToneGenerator::kMaxRecords);
    g.Start(0, 0xFFFFFFFFu, many.data());  // a count that would overflow the size
    EXPECT_LE(g.Count(), ToneGenerator::kMaxRecords);
}

}  // namespace
