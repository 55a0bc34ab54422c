// Edge cases of the coder's small pieces that the test sequences do not single out.
#include <gtest/gtest.h>

#include <cstring>

#include "media/codecs/g722.h"

namespace {

TEST(G722Band, LogicalShifts)
{
    struct {
        i16 got, want;
    } cases[] = {
        {G722Lshr(-1, 6), 1023}, {G722Lshl(1, 16), 0},   {G722Lshr(-1, 16), 0},    {G722Lshl(0x4001, 1), i16(0x8002)},
        {G722Lshr(0, 3), 0},     {G722Lshl(0, -3), 0},   {G722Lshr(1234, 0), 1234}, {G722Lshl(1234, 0), 1234},
        {G722Lshr(1, -2), 4},    {G722Lshl(-4, -1), 0x7FFE}, {G722Lshr(u8(0xC5), 6), 3},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(G722Band, SilenceAfterResetGivesTheReferenceSilenceCode)
{
    G722State s;
    G722EncoderInit(&s);
    const i16 zero[2] = {0, 0};
    // With the reset scale factor the first decision levels round to 0, so a zero difference
    // lands on level 4 of the positive side (58); high band: the inner positive level (3).
    EXPECT_EQ(G722EncodePair(&s, zero), 0xFA);
}

TEST(G722Band, LimitAndResetValues)
{
    EXPECT_EQ(G722Limit(16384), 16383);
    EXPECT_EQ(G722Limit(-16385), -16384);
    EXPECT_EQ(G722Limit(-5), -5);
    G722State s;
    memset(&s, 0x55, sizeof(s));
    G722EncoderReset(&s);
    EXPECT_EQ(s.detl, 32);
    EXPECT_EQ(s.deth, 8);
    EXPECT_EQ(s.nbl, 0);
    EXPECT_EQ(s.al[1], 0);
    EXPECT_EQ(s.bh[6], 0);
    EXPECT_EQ(s.qmfTxDelay[23], 0);
    EXPECT_EQ(s.qmfRxDelay[0], 0x5555);  // the receive side belongs to the decoder reset
}

}  // namespace
