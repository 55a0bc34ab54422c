#include "sdk/common/wire/byte_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "sdk/common/wire/byte_reader.h"

namespace {

struct FieldCase {
    const char* name;
    size_t width;
    bool little;
    u64 value;
    std::vector<byte> bytes;
};

bool WriteField(ByteWriter& w, const FieldCase& c)
{
    switch (c.width * 2 + c.little) {
    case 2: return w.Write8((u8)c.value);
    case 4: return w.Write16((u16)c.value);
    case 5: return w.Write16Le((u16)c.value);
    case 6: return w.Write24((u32)c.value);
    case 8: return w.Write32((u32)c.value);
    case 9: return w.Write32Le((u32)c.value);
    case 16: return w.Write64(c.value);
    case 17: return w.Write64Le(c.value);
    }
    ADD_FAILURE() << "no write of width " << c.width;
    return false;
}

const FieldCase kFields[] = {
    {"8", 1, false, 0xA5, {0xA5}},
    {"16", 2, false, 0xBEEF, {0xBE, 0xEF}},
    {"16le", 2, true, 0xBEEF, {0xEF, 0xBE}},
    {"24", 3, false, 0xABCDEF, {0xAB, 0xCD, 0xEF}},
    {"32", 4, false, 0x2112A442, {0x21, 0x12, 0xA4, 0x42}},
    {"32le", 4, true, 0x2112A442, {0x42, 0xA4, 0x12, 0x21}},
    {"64", 8, false, 0x0123456789ABCDEFull, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
    {"64le", 8, true, 0x0123456789ABCDEFull, {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}},
};

TEST(ByteWriter, FieldsAtEveryCapacityAroundTheirWidth)
{
    for (const FieldCase& c : kFields) {
        for (size_t room = c.width - 1; room <= c.width + 1; room++) {
            SCOPED_TRACE(testing::Message() << c.name << " room " << room);
            std::vector<byte> buf(room + 2, 0x55);
            ByteWriter w(buf.data(), room + 1);
            ASSERT_TRUE(w.Write8(0));
            bool ok = WriteField(w, c);
            if (room >= c.width) {
                EXPECT_TRUE(ok);
                EXPECT_EQ(std::vector<byte>(buf.begin() + 1, buf.begin() + 1 + (long)c.width), c.bytes);
                EXPECT_EQ(w.Offset(), 1 + c.width);
            }
            else {
                EXPECT_FALSE(ok);
                EXPECT_EQ(w.FailedAt(), 1u);
                EXPECT_EQ(w.Offset(), 1u);
                for (size_t i = 1; i < buf.size(); i++) EXPECT_EQ(buf[i], 0x55) << "byte " << i << " written";
            }
        }
    }
}

TEST(ByteWriter, Write24RefusesAValueItCannotCarry)
{
    byte buf[4] = {};
    ByteWriter w(buf, sizeof(buf));
    EXPECT_FALSE(w.Write24(0x1000000));
    EXPECT_EQ(w.Offset(), 0u);
    EXPECT_TRUE(w.Failed());
}

TEST(ByteWriter, FirstFailureIsKeptAndLaterWritesRefused)
{
    byte buf[6] = {};
    ByteWriter w(buf, sizeof(buf));
    ASSERT_TRUE(w.Write32(1));
    EXPECT_FALSE(w.Write32(2));
    EXPECT_FALSE(w.Write8(3)) << "would fit, but the writer has failed";
    EXPECT_EQ(w.FailedAt(), 4u);
    EXPECT_EQ(buf[4], 0);
}

TEST(ByteWriter, RunsZerosAlignAndReserve)
{
    byte buf[16];
    memset(buf, 0x55, sizeof(buf));
    ByteWriter w(buf, sizeof(buf));
    ASSERT_TRUE(w.WriteBytes("abc", 3));
    ASSERT_TRUE(w.Align(4));
    EXPECT_EQ(w.Offset(), 4u);
    EXPECT_EQ(buf[3], 0);
    byte* room = nullptr;
    ASSERT_TRUE(w.Reserve(5, &room));
    EXPECT_EQ(room, buf + 4);
    EXPECT_EQ(room[4], 0) << "reserved room is zeroed";
    ASSERT_TRUE(w.WriteZeros(0));
    ASSERT_TRUE(w.WriteBytes(nullptr, 0));
    ASSERT_TRUE(w.Align(8));
    EXPECT_EQ(w.Offset(), 16u);
    EXPECT_FALSE(w.Reserve(1, &room));
    EXPECT_EQ(room, nullptr);
}

TEST(ByteWriter, BytesMayComeFromTheRoomItself)
{
    byte buf[8] = {0, 0, 0, 0, 'x', 'y', 0, 0};
    ByteWriter w(buf, sizeof(buf));
    ASSERT_TRUE(w.Write16(0));
    ASSERT_TRUE(w.WriteBytes(buf + 4, 2));
    EXPECT_EQ(buf[2], 'x');
    EXPECT_EQ(buf[3], 'y');
}

TEST(ByteWriter, PatchesOnlyWhatWasWritten)
{
    byte buf[8] = {};
    ByteWriter w(buf, sizeof(buf));
    ASSERT_TRUE(w.Write32(0));
    ASSERT_TRUE(w.Write16(0));
    ASSERT_TRUE(w.Put16At(2, 0x1234));
    ASSERT_TRUE(w.Put32At(2, 0xA1B2C3D4));
    EXPECT_EQ(buf[2], 0xA1);
    EXPECT_EQ(buf[5], 0xD4);
    EXPECT_FALSE(w.Put32At(4, 0)) << "runs past what was written";
    EXPECT_EQ(w.FailedAt(), 4u);
    ByteWriter v(buf, sizeof(buf));
    EXPECT_FALSE(v.Put16At(SIZE_MAX, 0));
}

TEST(ByteWriter, AdvanceKeepsWhatTheBufferHolds)
{
    byte buf[6] = {1, 2, 3, 4, 0, 0};
    ByteWriter w(buf, sizeof(buf));
    ASSERT_TRUE(w.Advance(4));
    ASSERT_TRUE(w.Write16(0x0506));
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[5], 6);
    ByteWriter v(buf, sizeof(buf));
    EXPECT_FALSE(v.Advance(7));
    EXPECT_EQ(v.Offset(), 0u);
}

TEST(ByteWriter, HugeLengthsDoNotWrapAround)
{
    byte buf[8] = {};
    ByteWriter w(buf, sizeof(buf));
    ASSERT_TRUE(w.Write16(0));
    EXPECT_FALSE(w.WriteZeros(SIZE_MAX));
    EXPECT_EQ(w.Offset(), 2u);
}

TEST(ByteWriter, WhatIsWrittenReadsBack)
{
    byte buf[32];
    ByteWriter w(buf, sizeof(buf));
    for (const FieldCase& c : kFields) ASSERT_TRUE(WriteField(w, c));
    ByteReader r(buf, w.Offset());
    u8 a;
    u16 b;
    u32 c;
    u64 d;
    EXPECT_TRUE(r.Read8(&a) && a == 0xA5);
    EXPECT_TRUE(r.Read16(&b) && b == 0xBEEF);
    EXPECT_TRUE(r.Read16Le(&b) && b == 0xBEEF);
    EXPECT_TRUE(r.Read24(&c) && c == 0xABCDEF);
    EXPECT_TRUE(r.Read32(&c) && c == 0x2112A442);
    EXPECT_TRUE(r.Read32Le(&c) && c == 0x2112A442);
    EXPECT_TRUE(r.Read64(&d) && d == 0x0123456789ABCDEFull);
    EXPECT_TRUE(r.Read64Le(&d) && d == 0x0123456789ABCDEFull);
    EXPECT_TRUE(r.AtEnd());
}

} // namespace
