#include "video/rtp/h264_depacketizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "test/video/rtp/frame_sink.h"

namespace {

using Bytes = std::vector<byte>;

class H264DepacketizerTest : public ::testing::Test {
protected:
    void Recv(const Bytes& p, u32 ts, i16 seqDiff, bool marker)
    {
        d.Recv(p.data(), (int)p.size(), ts, seqDiff, marker);
    }
    // A packet of the next frame lets the previous one go.
    void Flush(u32 ts) { Recv({0x41, 0x9a}, ts, 0, true); }

    FrameSink sink;
    H264Depacketizer d{&sink, nullptr, this};
};

TEST_F(H264DepacketizerTest, FuAFragmentsMakeOneUnit)
{
    Recv({0x7c, 0x85, 1, 2}, 100, 0, false);  // FU indicator NRI 3, start, type 5
    Recv({0x7c, 0x05, 3}, 100, 0, false);
    Recv({0x7c, 0x45, 4, 5}, 100, 0, true);
    Flush(200);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].data, (Bytes{0, 0, 0, 1, 0x65, 1, 2, 3, 4, 5}));
    EXPECT_EQ(sink.frames[0].timestamp, 100u);
}

TEST_F(H264DepacketizerTest, LostMiddleFragmentDropsTheFrame)
{
    Recv({0x7c, 0x85, 1}, 100, 0, false);
    Recv({0x7c, 0x05, 3}, 100, 1, false);
    Recv({0x7c, 0x45, 4}, 100, 0, true);
    Flush(200);
    Flush(300);
    Flush(400);
    ASSERT_EQ(sink.frames.size(), 2u);  // only the frames at 200 and 300
    EXPECT_EQ(sink.frames[0].timestamp, 200u);
    EXPECT_TRUE(sink.frames[0].afterGap);
    EXPECT_FALSE(sink.frames[1].afterGap);
}

TEST_F(H264DepacketizerTest, StapAWithParameterSets)
{
    Recv({0x78, 0, 3, 0x67, 0x42, 0x00, 0, 2, 0x68, 0xce}, 100, 0, false);
    Recv({0x65, 0x88}, 100, 0, true);
    Flush(200);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].data,
              (Bytes{0, 0, 0, 1, 0x67, 0x42, 0x00, 0, 0, 0, 1, 0x68, 0xce, 0, 0, 0, 1, 0x65, 0x88}));
}

TEST_F(H264DepacketizerTest, MissingMarkerMeansNoFrame)
{
    Recv({0x65, 1}, 100, 0, false);
    Flush(200);
    EXPECT_TRUE(sink.frames.empty());
}

// Malformed packets never write past what they carry nor past the frame buffer.
TEST_F(H264DepacketizerTest, MalformedPackets)
{
    Recv({}, 100, 0, false);                            // empty
    Recv({0x7c}, 100, 0, false);                        // FU-A without its header
    Recv({0x78, 0, 9, 0x67, 1}, 100, 0, false);         // STAP-A unit past the end
    Recv({0x78, 0}, 100, 0, false);                     // STAP-A with half a size
    Recv({0x7c, 0x05, 7}, 100, 0, false);               // FU-A middle without a start
    Recv({0x79, 1}, 100, 0, false);                     // STAP-B
    Recv({0x7d, 1}, 100, 0, false);                     // FU-B
    Recv({0x7f, 1}, 100, 0, true);                      // type 31
    Flush(200);
    EXPECT_TRUE(sink.frames.empty());
}

TEST_F(H264DepacketizerTest, FrameLargerThanTheBufferIsDropped)
{
    Bytes big(60000, 0x11);
    big[0] = 0x41;
    for (int i = 0; i < 11; i++) Recv(big, 100, 0, i == 10);  // 660 kB
    Flush(200);
    for (int i = 0; i < 5; i++) Recv(big, 300, 0, i == 4);  // the next one fits again
    Flush(400);
    ASSERT_EQ(sink.frames.size(), 2u);
    EXPECT_EQ(sink.frames[0].timestamp, 200u);
    EXPECT_EQ(sink.frames[1].timestamp, 300u);
    EXPECT_EQ(sink.frames[1].data.size(), 5u * 60004u);
}

TEST_F(H264DepacketizerTest, FragmentedUnitPastTheBufferIsDropped)
{
    Bytes frag(1400, 0x22);
    frag[0] = 0x7c;
    frag[1] = 0x85;
    Recv(frag, 100, 0, false);
    frag[1] = 0x05;
    for (int i = 0; i < 500; i++) Recv(frag, 100, 0, false);
    frag[1] = 0x45;
    Recv(frag, 100, 0, true);
    Flush(200);
    Flush(300);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].timestamp, 200u);
}

} // namespace
