#include "video/transcoding/sequence_gap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Step {
    u32 len;
    i16 requestDiff;
    bool key;
    bool decoded;
    i16 resultDiff;  // when decoded
    i16 after;
};

void RunSteps(const std::vector<Step>& steps)
{
    SequenceGap gap;
    int i = 0;
    for (const Step& s : steps) {
        i16 result = 77;
        EXPECT_EQ(gap.Admit(s.len, s.requestDiff, s.key, &result), s.decoded) << "step " << i;
        if (s.decoded) {
            EXPECT_EQ(result, s.resultDiff) << "step " << i;
        }
        EXPECT_EQ(gap.Value(), s.after) << "step " << i;
        i++;
    }
}

TEST(SequenceGap, InterFrameAfterLossWaitsForKeyFrame)
{
    RunSteps({{10, 0, false, true, 0, 0}, {10, 2, false, false, 0, 3}, {10, 0, false, false, 0, 4},
         {10, 0, true, true, 4, 0}, {10, 0, false, true, 0, 0}});
}

TEST(SequenceGap, KeyFrameWithGapIsDecodedAndCarriesIt)
{
    RunSteps({{10, 2, true, true, 2, 0}});
}

TEST(SequenceGap, EmptyFrameCountsAsGap)
{
    RunSteps({{0, 0, false, false, 0, 1}, {10, 0, false, false, 0, 2}, {10, 0, true, true, 2, 0}});
}

TEST(SequenceGap, WrapNeverLandsOnZero)
{
    RunSteps({{10, -1, false, false, 0, 1}, {10, -2, false, false, 0, 1}});
}

} // namespace
