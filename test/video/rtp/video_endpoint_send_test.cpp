// Frames cut into payloads, checked field by field and rebuilt by our depacketizers; pacing and
// its bounded queue; the sequence range of key frames.
#include <gtest/gtest.h>

#include <vector>

#include "test/video/rtp/endpoint_channel.h"
#include "test/video/rtp/endpoint_fixture.h"
#include "test/video/rtp/frame_sink.h"
#include "video/rtp/h264_depacketizer.h"
#include "video/rtp/vp8_depacketizer.h"

namespace {

using Bytes = std::vector<byte>;

// A VP8 frame of len bytes; bit 0 of the first byte clear marks a key frame.
Bytes Vp8Frame(int len, bool key)
{
    Bytes f((size_t)len);
    for (int i = 0; i < len; i++) f[(size_t)i] = (byte)(i * 7 + 3);
    if (len > 0) f[0] = key ? 0x10 : 0x11;
    return f;
}

// A NAL unit of len bytes behind a four-byte start code.
void AddUnit(Bytes& frame, byte header, int len)
{
    frame.insert(frame.end(), {0, 0, 0, 1, header});
    for (int i = 1; i < len; i++) frame.push_back((byte)(i % 251 + 2));
}

template <class D> std::vector<FrameSink::Frame> Rebuild(const std::vector<EndpointChannel::Packet>& packets)
{
    FrameSink sink;
    D d(&sink, nullptr, nullptr);
    u16 prev = EndpointChannel().seq;
    for (const auto& p : packets) {
        d.Recv(p.payload.data(), (int)p.payload.size(), p.timestamp, (i16)(u16)(p.seq - prev - 1), p.marker);
        prev = p.seq;
    }
    byte next[] = {0x90, 0x80, 0x00, 0x11, 0x00};
    d.Recv(next, sizeof next, 0xffffffff, 0, true);
    return sink.frames;
}

struct Vp8Case {
    int len;
    std::vector<int> parts;  // frame bytes per packet
};

class Vp8Split : public EndpointTest, public ::testing::WithParamInterface<Vp8Case> {};

TEST_P(Vp8Split, PacketsCarryDescriptorAndEvenParts)
{
    const Vp8Case& c = GetParam();
    Make(CODEC_VP8);
    Bytes frame = Vp8Frame(c.len, false);
    ep->Send(frame.data(), c.len, 3000, 0, 1, false);
    ASSERT_EQ(ch.sent.size(), c.parts.size());
    EXPECT_EQ(ch.sendResults, 1) << "one send result per frame, also an empty one";
    for (size_t i = 0; i < c.parts.size(); i++) {
        const Bytes& p = ch.sent[i].payload;
        ASSERT_EQ(p.size(), (size_t)c.parts[i] + 3) << "packet " << i;
        EXPECT_EQ(p[0], i == 0 ? 0x90 : 0x80) << "X, and S on the first packet only";
        EXPECT_EQ(p[1], 0x80) << "I";
        EXPECT_EQ(p[2], 0) << "picture id of the first frame";
        EXPECT_EQ(ch.sent[i].marker, i + 1 == c.parts.size());
        EXPECT_EQ(ch.sent[i].timestamp, 3000u);
    }
    if (c.len > 0) {
        auto frames = Rebuild<Vp8Depacketizer>(ch.sent);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].data, frame);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, Vp8Split,
                         ::testing::Values(Vp8Case{0, {}}, Vp8Case{1, {1}}, Vp8Case{1216, {1216}},
                                           Vp8Case{1217, {609, 608}}, Vp8Case{2434, {812, 812, 810}}));

TEST_F(EndpointTest, Vp8PictureIdWidensAfter128Frames)
{
    Make(CODEC_VP9);
    Bytes frame = Vp8Frame(10, false);
    for (int n = 0; n < 130; n++) ep->Send(frame.data(), 10, (u32)n * 3000, 0, 1, false);
    ASSERT_EQ(ch.sent.size(), 130u);
    EXPECT_EQ(ch.sent[127].payload[2], 127);
    EXPECT_EQ(ch.sent[127].payload.size(), 13u);
    EXPECT_EQ(ch.sent[128].payload[2], 0x80) << "M with the high bits of 128";
    EXPECT_EQ(ch.sent[128].payload[3], 128);
    EXPECT_EQ(ch.sent[129].payload[3], 129);
    EXPECT_EQ(ch.sent[129].payload.size(), 14u);
    auto frames = Rebuild<Vp8Depacketizer>(ch.sent);
    EXPECT_EQ(frames.size(), 130u) << "every picture id is read back";
}

TEST_F(EndpointTest, Av1AggregationHeaders)
{
    Make(CODEC_AV1);
    Bytes frame(2500, 0x30);
    ep->Send(frame.data(), 2500, 0, 0, 1, false);
    ep->Send(frame.data(), 100, 3000, 0, 1, false);
    ASSERT_EQ(ch.sent.size(), 4u);
    // W=1 always; N on the first frame; Y while more follow; Z after the first packet.
    EXPECT_EQ(ch.sent[0].payload[0], 0x10 | 0x08 | 0x40);
    EXPECT_EQ(ch.sent[1].payload[0], 0x10 | 0x08 | 0x40 | 0x80);
    EXPECT_EQ(ch.sent[2].payload[0], 0x10 | 0x08 | 0x80);
    EXPECT_EQ(ch.sent[3].payload[0], 0x10);
    EXPECT_EQ(ch.sent[0].payload.size() + ch.sent[1].payload.size() + ch.sent[2].payload.size(), 2503u);
}

TEST_F(EndpointTest, H264ParameterSetsAggregateAndAreResentBeforeALoneIdr)
{
    Make(CODEC_H264);
    Bytes frame;
    AddUnit(frame, 0x67, 12);   // SPS, NRI 3
    AddUnit(frame, 0x48, 4);    // PPS, NRI 2
    AddUnit(frame, 0x65, 300);  // IDR, NRI 3
    ep->Send(frame.data(), (int)frame.size(), 9000, 0, 2, false);
    ASSERT_EQ(ch.sent.size(), 1u) << "one STAP-A";
    const Bytes& stap = ch.sent[0].payload;
    EXPECT_EQ(stap[0], 0x60 | 24) << "the highest NRI";
    EXPECT_TRUE(ch.sent[0].marker);
    EXPECT_EQ(stap.size(), 1u + 2 + 12 + 2 + 4 + 2 + 300);
    EXPECT_EQ(ep->QueuedChunks(), 0) << "H.264 is never paced";

    Bytes idr;
    AddUnit(idr, 0x65, 1217);
    ep->Send(idr.data(), (int)idr.size(), 12000, 0, 1, false);
    ASSERT_EQ(ch.sent.size(), 5u);
    EXPECT_EQ(ch.sent[1].payload, Bytes(frame.begin() + 4, frame.begin() + 16)) << "the kept SPS";
    EXPECT_EQ(ch.sent[2].payload, Bytes(frame.begin() + 20, frame.begin() + 24)) << "the kept PPS";
    EXPECT_FALSE(ch.sent[1].marker || ch.sent[2].marker);
    // 1216 bytes behind the NAL header: two fragments, start and end.
    EXPECT_EQ(ch.sent[3].payload[0], 0x60 | 28);
    EXPECT_EQ(ch.sent[3].payload[1], 0x80 | 5);
    EXPECT_EQ(ch.sent[4].payload[1], 0x40 | 5);
    EXPECT_EQ(ch.sent[3].payload.size() + ch.sent[4].payload.size(), 4u + 1216);
    EXPECT_TRUE(ch.sent[4].marker && !ch.sent[3].marker);

    auto frames = Rebuild<H264Depacketizer>(ch.sent);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].data, frame);
    Bytes withSets(frame.begin(), frame.begin() + 24);
    withSets.insert(withSets.end(), idr.begin(), idr.end());
    EXPECT_EQ(frames[1].data, withSets);
}

TEST_F(EndpointTest, H264UnitsOfOnePayloadGoAlone)
{
    Make(CODEC_H264);
    Bytes frame;
    AddUnit(frame, 0x41, 1216);
    AddUnit(frame, 0x41, 700);
    frame.insert(frame.end(), {0, 0, 1});  // a start code with nothing behind it
    ep->Send(frame.data(), (int)frame.size(), 0, 0, 1, false);
    ASSERT_EQ(ch.sent.size(), 2u);
    EXPECT_EQ(ch.sent[0].payload.size(), 1216u);
    EXPECT_EQ(ch.sent[1].payload.size(), 700u);
    EXPECT_TRUE(ch.sent[1].marker && !ch.sent[0].marker);
}

TEST_F(EndpointTest, H264WithoutStartCodeStillAnswers)
{
    Make(CODEC_H264);
    Bytes junk = {0x65, 1, 2, 3, 0, 0};
    ep->Send(junk.data(), (int)junk.size(), 0, 0, 1, false);
    ep->Send(nullptr, 0, 0, 0, 1, false);
    EXPECT_TRUE(ch.sent.empty());
    EXPECT_EQ(ch.sendResults, 2);
}

TEST_F(EndpointTest, PacingSendsAWindowPerTickAndAnImmediateSendDropsTheQueue)
{
    Make(CODEC_VP8);
    Bytes frame = Vp8Frame(12000, false);  // 10 packets of 1200 bytes
    ep->Send(frame.data(), 12000, 0, 0, 2, true);
    EXPECT_TRUE(ch.sent.empty());
    EXPECT_EQ(ep->QueuedChunks(), 10);
    Pass(30);
    // 4000 bytes in a conference: the fourth payload overshoots the window.
    EXPECT_EQ(ch.sent.size(), 4u);
    Pass(30);
    EXPECT_EQ(ch.sent.size(), 8u);
    // The rest goes when an immediate frame comes first: dropped, and the numbers skipped.
    ep->Send(frame.data(), 100, 3000, 0, 1, false);
    ASSERT_EQ(ch.sent.size(), 9u);
    EXPECT_EQ(ch.sent[8].seq, ch.sent[7].seq + 3) << "two dropped payloads leave a gap";
    EXPECT_EQ(ep->QueuedChunks(), 0);
    Pass(300);
    EXPECT_EQ(ch.sent.size(), 9u);
}

TEST_F(EndpointTest, PacedQueueIsBounded)
{
    Make(CODEC_VP8);
    Bytes frame = Vp8Frame(12000, false);
    for (int n = 0; n < 100; n++) {
        ep->Send(frame.data(), 12000, (u32)n * 3000, 0, 2, false);
        EXPECT_LE(ep->QueuedChunks(), VideoEndpoint::maxQueuedChunks);
    }
    for (int i = 0; i < 200 && ep->QueuedChunks() > 0; i++) Pass(30);
    ASSERT_FALSE(ch.sent.empty());
    EXPECT_GT(ch.sent.front().seq, 1001) << "the dropped backlog shows as a gap before what was sent";
    auto frames = Rebuild<Vp8Depacketizer>(ch.sent);
    EXPECT_FALSE(frames.empty());
    EXPECT_TRUE(frames[0].afterGap);
}

TEST_F(EndpointTest, KeyFrameRangeCoversTheFramesPackets)
{
    Make(CODEC_VP8);
    Bytes key = Vp8Frame(3000, true);  // three packets
    Bytes inter = Vp8Frame(2000, false);
    ep->Send(key.data(), 3000, 0, 0, 1, false);
    ASSERT_EQ(ch.ranges.size(), 1u);
    EXPECT_EQ(ch.ranges[0].len, 3000u);
    EXPECT_EQ(ch.ranges[0].first, 1000) << "the packet before the frame";
    EXPECT_EQ(ch.ranges[0].last, 1003) << "the frame's last packet";
    // Paced behind a backlog of two payloads: the range is where the frame will go.
    ep->Send(inter.data(), 2000, 3000, 0, 2, false);
    ep->Send(key.data(), 3000, 6000, 0, 2, false);
    ASSERT_EQ(ch.ranges.size(), 2u);
    EXPECT_EQ(ch.ranges[1].first, 1005);
    EXPECT_EQ(ch.ranges[1].last, 1008);
    Pass(30);
    Pass(30);
    ASSERT_EQ(ch.sent.size(), 8u);
    EXPECT_EQ(ch.sent[7].seq, 1008);
    EXPECT_TRUE(ch.sent[7].marker);
}

} // namespace
