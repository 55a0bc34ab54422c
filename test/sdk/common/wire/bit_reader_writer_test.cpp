#include <gtest/gtest.h>

#include "sdk/common/wire/bit_reader.h"
#include "sdk/common/wire/bit_writer.h"

namespace {

TEST(BitWriter, PacksMostSignificantBitFirstAndAligns)
{
    byte buf[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    BitWriter w(buf, sizeof(buf));
    ASSERT_TRUE(w.WriteBits(5, 3));
    ASSERT_TRUE(w.WriteBit(1));
    ASSERT_TRUE(w.Align());
    ASSERT_TRUE(w.WriteBits(0x3, 2));
    const byte two[] = {0xAB, 0xCD};
    ASSERT_TRUE(w.WriteBytes(two, 2));  // unaligned: shifted by two bits
    ASSERT_TRUE(w.Align());
    EXPECT_EQ(w.BytesUsed(), 4u);
    EXPECT_EQ(buf[0], 0xB0);
    EXPECT_EQ(buf[1], 0xEA);
    EXPECT_EQ(buf[2], 0xF3);
    EXPECT_EQ(buf[3], 0x40);

    BitReader r(buf, 4);
    u32 v = 0;
    EXPECT_TRUE(r.ReadBits(3, &v) && v == 5);
    EXPECT_TRUE(r.ReadBit(&v) && v == 1);
    EXPECT_TRUE(r.Align());
    EXPECT_TRUE(r.ReadBits(2, &v) && v == 3);
    byte back[2] = {};
    EXPECT_TRUE(r.ReadBytes(back, 2));
    EXPECT_EQ(back[0], 0xAB);
    EXPECT_EQ(back[1], 0xCD);
}

TEST(BitWriter, RefusesWhatDoesNotFit)
{
    byte buf[2] = {};
    BitWriter w(buf, sizeof(buf));
    EXPECT_FALSE(w.WriteBits(8, 3));  // needs four bits
    BitWriter full(buf, sizeof(buf));
    EXPECT_TRUE(full.WriteBits(0x7FFF, 15));
    EXPECT_FALSE(full.WriteBits(0, 2));
    EXPECT_TRUE(full.Failed());
    EXPECT_EQ(full.FailedAt(), 15u);
    EXPECT_FALSE(full.WriteBit(0));  // stays failed

    // A length put in front of content written before it.
    byte b[4] = {};
    BitWriter ins(b, sizeof(b));
    ins.WriteBits(0xAA, 8);
    ins.WriteBits(0xBB, 8);
    ASSERT_TRUE(ins.Insert(1, "\x02", 1));
    EXPECT_EQ(b[0], 0xAA);
    EXPECT_EQ(b[1], 0x02);
    EXPECT_EQ(b[2], 0xBB);
    EXPECT_EQ(ins.BytesUsed(), 3u);
    EXPECT_FALSE(ins.Insert(0, "\x01\x02", 2));  // one byte of room left
}

TEST(BitReader, FailsAtTheFirstShortReadAndCountsFromTheOutermostStart)
{
    const byte data[] = {0x12, 0x34, 0x56};
    BitReader r(data, sizeof(data));
    u32 v = 0;
    BitReader notAligned;
    r.ReadBits(4, &v);
    EXPECT_FALSE(r.ReadReader(1, &notAligned));  // not on a byte boundary
    BitReader r2(data, sizeof(data));
    BitReader sub;
    r2.ReadBits(8, &v);
    ASSERT_TRUE(r2.ReadReader(1, &sub));
    EXPECT_TRUE(sub.ReadBits(8, &v) && v == 0x34);
    EXPECT_FALSE(sub.ReadBit(&v));
    EXPECT_EQ(sub.FailedAt(), 16u);
    EXPECT_FALSE(r2.ReadBits(9, &v));
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(r2.FailedAt(), 16u);
    EXPECT_FALSE(r2.ReadBits(1, &v));  // stays failed
    EXPECT_FALSE(r2.ReadBits(33, &v));
}

}  // namespace
