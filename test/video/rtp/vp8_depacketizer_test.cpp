#include "video/rtp/vp8_depacketizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "test/video/rtp/frame_sink.h"

namespace {

using Bytes = std::vector<byte>;

class Vp8DepacketizerTest : public ::testing::Test {
protected:
    void Recv(const Bytes& p, u32 ts, i16 seqDiff, bool marker)
    {
        d.Recv(p.data(), (int)p.size(), ts, seqDiff, marker);
    }
    FrameSink sink;
    Vp8Depacketizer d{&sink, nullptr, this};
};

TEST(Vp8Descriptor, Lengths)
{
    struct Case {
        Bytes p;
        int len;
        u32 id;
    } cases[] = {
        {{0x10, 0}, 1, 0},
        {{0x13, 0}, 1, 3},
        {{0x90, 0x00, 0}, 2, 0},
        {{0x90, 0x80, 0x05, 0}, 3, 5},
        {{0x90, 0x80, 0x81, 0x23, 0}, 4, 0x123},
        {{0x90, 0xf0, 0x81, 0x23, 1, 2, 0}, 6, 0x123},
        {{0x90, 0x40, 1, 0}, 3, 0},
        {{0x90, 0x10, 1, 0}, 3, 0},        // K alone has the TID/KEYIDX byte
        {{0x90, 0x20, 1, 0}, 3, 0},        // T alone too
        {{0x90, 0x50, 1, 2, 0}, 4, 0},     // L and K: a byte each
        {{0x90}, 0, 0},                    // X without its byte
        {{0x90, 0x80}, 0, 0},              // I without the PictureID
        {{0x90, 0x80, 0x81}, 0, 0},        // M without the second byte
        {{0x90, 0x70, 1}, 0, 0},           // L, T and K past the end
        {{0x90, 0x10}, 0, 0},              // K past the end
    };
    for (const Case& c : cases) {
        u32 id = 99;
        EXPECT_EQ(Vp8Depacketizer::DescriptorLength(c.p.data(), (int)c.p.size(), &id), c.len);
        if (c.len) {
            EXPECT_EQ(id, c.id);
        }
    }
}

TEST_F(Vp8DepacketizerTest, FifteenBitPictureIdsKeepOnlyTheFramesPackets)
{
    Recv({0x90, 0x80, 0x81, 0x23, 0xa0, 0xa1}, 100, 0, false);
    Recv({0x80, 0x80, 0x81, 0x24, 0xee}, 100, 0, false);  // another picture
    Recv({0x80, 0x80, 0x81, 0x23, 0xa2}, 100, 0, true);
    Recv({0x90, 0x80, 0x81, 0x25, 0xb0}, 200, 0, true);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].data, (Bytes{0xa0, 0xa1, 0xa2}));
}

TEST_F(Vp8DepacketizerTest, FrameWithoutStartIsIgnoredAndGapDropsFrame)
{
    Recv({0x00, 0xa0}, 100, 0, true);   // no S bit
    Recv({0x10, 0xb0}, 200, 0, false);
    Recv({0x00, 0xb1}, 200, 2, true);  // two packets lost
    Recv({0x10, 0xc0}, 300, 0, true);
    Recv({0x10, 0xd0}, 400, 0, true);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].timestamp, 300u);
}

TEST_F(Vp8DepacketizerTest, DescriptorLongerThanPayloadIsIgnored)
{
    Recv({0x90, 0x80}, 100, 0, false);
    Recv({0x90}, 100, 0, false);
    Recv({}, 100, 0, false);
    Recv({0x10, 0x00}, 100, 0, true);
    Recv({0x10, 0x00}, 200, 0, true);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].data, (Bytes{0x00}));
}

TEST_F(Vp8DepacketizerTest, FrameLargerThanTheBufferIsDropped)
{
    Bytes p(65000, 0x55);
    p[0] = 0x10;
    for (int i = 0; i < 10; i++) {
        Recv(p, 100, 0, i == 9);
        p[0] = 0x00;
    }
    Recv({0x10, 0x01}, 200, 0, true);
    Recv({0x10, 0x01}, 300, 0, true);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].timestamp, 200u);
}

} // namespace
