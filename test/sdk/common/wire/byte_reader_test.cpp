#include "sdk/common/wire/byte_reader.h"

#include <gtest/gtest.h>

namespace {

const byte kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

// One field read from kBytes[1].
struct FieldCase {
    const char* name;
    size_t width;
    u64 big;
    u64 little; // 0 where the width has no little-endian read
};

u64 ReadField(ByteReader& r, size_t width, bool little, bool* ok)
{
    u8 v8;
    u16 v16;
    u32 v32;
    u64 v64;
    switch (width * 2 + little) {
    case 2: *ok = r.Read8(&v8); return v8;
    case 4: *ok = r.Read16(&v16); return v16;
    case 5: *ok = r.Read16Le(&v16); return v16;
    case 6: *ok = r.Read24(&v32); return v32;
    case 8: *ok = r.Read32(&v32); return v32;
    case 9: *ok = r.Read32Le(&v32); return v32;
    case 16: *ok = r.Read64(&v64); return v64;
    case 17: *ok = r.Read64Le(&v64); return v64;
    }
    ADD_FAILURE() << "no read of width " << width;
    return 0;
}

const FieldCase kFields[] = {
    {"8", 1, 0x02, 0},
    {"16", 2, 0x0203, 0x0302},
    {"24", 3, 0x020304, 0},
    {"32", 4, 0x02030405, 0x05040302},
    {"64", 8, 0x0203040506070809ull, 0x0908070605040302ull},
};

TEST(ByteReader, FieldsAtEveryLengthAroundTheirWidth)
{
    for (const FieldCase& c : kFields) {
        for (int little = 0; little < 2; little++) {
            if (little && !c.little) continue;
            for (size_t size = c.width - 1; size <= c.width + 1; size++) {
                SCOPED_TRACE(testing::Message() << c.name << (little ? " le" : " be") << " size " << size);
                // One byte in, so that offsets are not all zero.
                ByteReader r(kBytes, size + 1);
                ASSERT_TRUE(r.Skip(1));
                bool ok = false;
                u64 v = ReadField(r, c.width, little, &ok);
                u64 expected = little ? c.little : c.big;
                if (size >= c.width) {
                    EXPECT_TRUE(ok);
                    EXPECT_EQ(v, expected);
                    EXPECT_EQ(r.Offset(), 1 + c.width);
                    EXPECT_FALSE(r.Failed());
                }
                else {
                    EXPECT_FALSE(ok);
                    EXPECT_EQ(v, 0u);
                    EXPECT_EQ(r.Offset(), 1u) << "a failed read must not move";
                    EXPECT_TRUE(r.Failed());
                    EXPECT_EQ(r.FailedAt(), 1u);
                }
            }
        }
    }
}

TEST(ByteReader, FirstFailureIsKeptAndLaterReadsRefused)
{
    ByteReader r(kBytes, 5);
    u32 a = 0;
    u16 b = 7;
    u8 c = 7;
    ASSERT_TRUE(r.Read24(&a));
    EXPECT_FALSE(r.Read32(&a)); // 2 bytes left
    EXPECT_FALSE(r.Read16(&b)); // would fit, but the reader has failed
    EXPECT_FALSE(r.Read8(&c));
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r.FailedAt(), 3u);
    EXPECT_EQ(r.Offset(), 3u);
}

TEST(ByteReader, ByteRunsViewsAndSkips)
{
    ByteReader r(kBytes, sizeof(kBytes));
    byte out[3] = {0xAA, 0xAA, 0xAA};
    ASSERT_TRUE(r.ReadBytes(out, 3));
    EXPECT_EQ(out[2], 0x03);
    const byte* view = nullptr;
    ASSERT_TRUE(r.ReadView(2, &view));
    EXPECT_EQ(view, kBytes + 3);
    ASSERT_TRUE(r.Skip(3));
    EXPECT_EQ(r.Remaining(), 1u);
    byte keep[2] = {0xAA, 0xAA};
    EXPECT_FALSE(r.ReadBytes(keep, 2));
    EXPECT_EQ(keep[0], 0xAA) << "a refused run writes nothing";
    EXPECT_EQ(r.FailedAt(), 8u);
    EXPECT_FALSE(r.ReadView(0, &view)) << "a failed reader refuses even an empty read";
    EXPECT_EQ(view, nullptr);
}

TEST(ByteReader, EmptyReadsAtTheEndAndOfNoInput)
{
    ByteReader none(nullptr, 0);
    EXPECT_TRUE(none.Skip(0));
    EXPECT_TRUE(none.ReadBytes(nullptr, 0));
    EXPECT_TRUE(none.AtEnd());
    u8 v;
    EXPECT_FALSE(none.Read8(&v));
    EXPECT_EQ(none.FailedAt(), 0u);
}

TEST(ByteReader, HugeLengthsDoNotWrapAround)
{
    ByteReader r(kBytes, sizeof(kBytes));
    ASSERT_TRUE(r.Skip(4));
    EXPECT_FALSE(r.Skip(SIZE_MAX));
    EXPECT_EQ(r.FailedAt(), 4u);
    ByteReader s(kBytes, sizeof(kBytes));
    ByteReader out;
    EXPECT_FALSE(s.Slice(2, SIZE_MAX - 1, &out));
    EXPECT_EQ(out.Size(), 0u);
}

TEST(ByteReader, PeeksNeitherMoveNorFail)
{
    ByteReader r(kBytes, 3);
    u8 v8;
    u16 v16;
    u32 v32;
    ASSERT_TRUE(r.Peek8(&v8));
    ASSERT_TRUE(r.Peek16(&v16));
    EXPECT_EQ(v8, 0x01);
    EXPECT_EQ(v16, 0x0102);
    EXPECT_FALSE(r.Peek32(&v32));
    EXPECT_EQ(v32, 0u);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.Offset(), 0u);
}

TEST(ByteReader, NestedReadersNameOffsetsInTheWholeInput)
{
    ByteReader r(kBytes, sizeof(kBytes));
    ASSERT_TRUE(r.Skip(2));
    ByteReader sub;
    ASSERT_TRUE(r.ReadReader(4, &sub));
    EXPECT_EQ(r.Offset(), 6u);
    EXPECT_EQ(sub.Offset(), 2u);
    ByteReader slice;
    ASSERT_TRUE(sub.Slice(1, 2, &slice));
    EXPECT_EQ(slice.Offset(), 3u);
    EXPECT_EQ(slice.Begin(), kBytes + 3);

    u32 v;
    u16 w;
    ASSERT_TRUE(sub.Read24(&v));
    EXPECT_EQ(v, 0x030405u);
    EXPECT_FALSE(sub.Read16(&w));
    EXPECT_EQ(sub.FailedAt(), 5u);
    EXPECT_FALSE(r.Failed()) << "the outer reader is not failed by the inner one";
    EXPECT_FALSE(sub.Slice(0, 1, &slice)) << "a failed reader hands out nothing";

    ByteReader beyond;
    EXPECT_FALSE(r.ReadReader(4, &beyond));
    EXPECT_EQ(r.FailedAt(), 6u);
    EXPECT_EQ(beyond.Size(), 0u);
}

TEST(ByteReader, SliceOutOfRangeFailsAtItsOffset)
{
    ByteReader r(kBytes, sizeof(kBytes));
    ByteReader out;
    ASSERT_TRUE(r.Slice(9, 0, &out)) << "an empty slice at the end is in range";
    EXPECT_FALSE(r.Slice(7, 3, &out));
    EXPECT_EQ(r.FailedAt(), 7u);
    EXPECT_EQ(r.Offset(), 0u);
}

TEST(ByteReader, AlignCountsFromItsOwnStart)
{
    const byte padded[12] = {};
    ByteReader r(padded, sizeof(padded));
    ASSERT_TRUE(r.Skip(5));
    ASSERT_TRUE(r.Align(4));
    EXPECT_EQ(r.Position(), 8u);
    ASSERT_TRUE(r.Align(4));
    EXPECT_EQ(r.Position(), 8u);
    ASSERT_TRUE(r.Skip(3));
    EXPECT_FALSE(r.Align(8));
    EXPECT_EQ(r.FailedAt(), 11u);
}

TEST(ByteReader, FailMarksAValueThatFitsButIsRefused)
{
    ByteReader r(kBytes, sizeof(kBytes));
    u16 v;
    u8 b;
    ASSERT_TRUE(r.Read16(&v));
    EXPECT_FALSE(r.Fail());
    EXPECT_FALSE(r.Fail());
    EXPECT_EQ(r.FailedAt(), 2u);
    EXPECT_FALSE(r.Read8(&b));

    // A field read earlier can be named as the place of the failure.
    ByteReader s(kBytes, sizeof(kBytes));
    size_t lengthAt = s.Offset();
    ASSERT_TRUE(s.Read16(&v));
    ASSERT_TRUE(s.Skip(3));
    EXPECT_FALSE(s.FailAt(lengthAt));
    EXPECT_EQ(s.FailedAt(), 0u);
    EXPECT_EQ(s.Offset(), 5u);
}

} // namespace
