// The WebM stream of hand-made VP8 and VP9 frames: the header bytes, the cluster of each frame,
// the fields filled in later (BlockDuration), and the frames dropped before a key frame.
#include <gtest/gtest.h>

#include "test/video/recording/container_output.h"
#include "video/recording/webm_container.h"
#include "video/recording/webm_header.h"

namespace {

using Bytes = std::vector<byte>;

// A VP8 frame of n bytes; a key frame announces width x height.
Bytes Vp8(bool key, size_t n, int width = 640, int height = 360)
{
    Bytes f(n, 0x55);
    f[0] = key ? 0x10 : 0x11;
    if (key && n >= 10) {
        const byte start[] = {0x9D, 0x01, 0x2A, (byte)width, (byte)(width >> 8), (byte)height, (byte)(height >> 8)};
        memcpy(f.data() + 3, start, sizeof start);
    }
    return f;
}

// A VP9 profile-0 frame: frame marker, profile, show_existing 0, frame type; a key frame carries
// the sync code, 8-bit colour space BT.601, studio range and width x height.
Bytes Vp9(bool key, int width = 320, int height = 180)
{
    byte buf[16] = {};
    BitWriter w(buf, sizeof buf);
    w.WriteBits(2, 2);
    w.WriteBits(0, 2);
    w.WriteBit(0);
    w.WriteBit(key ? 0 : 1);
    w.WriteBit(1);  // show_frame
    w.WriteBit(0);
    if (key) {
        w.WriteBits(0x498342, 24);
        w.WriteBits(2, 3);
        w.WriteBit(0);
        w.WriteBits((u32)width - 1, 16);
        w.WriteBits((u32)height - 1, 16);
    }
    Bytes f(40, 0x33);
    memcpy(f.data(), buf, sizeof buf);
    return f;
}

void Append(Bytes& to, const Bytes& more)
{
    to.reserve(to.size() + more.size());
    for (byte b : more) to.push_back(b);
}

class WebMContainerTest : public ::testing::Test {
protected:
    void Put(const Bytes& f, u32 ts) { c.PutSample(f.data(), (int)f.size(), ts); }
    // The cluster of emitted sample i (behind the headers of the first one).
    Bytes Cluster(size_t i) const
    {
        const Bytes& s = out.samples.at(i);
        return Bytes(s.begin() + (i == 0 ? (long)webm::kHeaderSize : 0), s.end());
    }

    ContainerOutput out;
    WebMContainer c{&out, nullptr, false};
};

TEST_F(WebMContainerTest, HeaderAndFirstClusters)
{
    Put(Vp8(true, 100), 50000);
    EXPECT_TRUE(out.samples.empty());
    Put(Vp8(true, 100), 50500);  // 5 ms later
    Put(Vp8(false, 30), 50800);
    ASSERT_EQ(out.samples.size(), 2u);
    const Bytes& first = out.samples[0];
    ASSERT_GT(first.size(), webm::kHeaderSize);
    const Bytes ebml = {0x1A, 0x45, 0xDF, 0xA3, 0x9F, 0x42, 0x86, 0x81, 0x01, 0x42, 0xF7, 0x81, 0x01,
                        0x42, 0xF2, 0x81, 0x04, 0x42, 0xF3, 0x81, 0x08, 0x42, 0x82, 0x84, 'w',  'e',
                        'b',  'm',  0x42, 0x87, 0x81, 0x01, 0x42, 0x85, 0x81, 0x01};
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 36), ebml);
    const byte* seg = first.data() + 36;
    EXPECT_EQ(Bytes(seg, seg + 12), (Bytes{0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    const byte* body = seg + 12;
    // The seek positions point at Info, Tracks and the first cluster.
    EXPECT_EQ(Bytes(body + 47, body + 51), (Bytes{0x15, 0x49, 0xA9, 0x66}));
    EXPECT_EQ(Bytes(body + 105, body + 109), (Bytes{0x16, 0x54, 0xAE, 0x6B}));
    EXPECT_EQ(Bytes(body + 169, body + 173), (Bytes{0x1F, 0x43, 0xB6, 0x75}));
    // Where a default duration would claim a frame rate, a Void element of its size; then
    // TrackTimecodeScale 1.0.
    EXPECT_EQ(Bytes(body + 129, body + 145),
              (Bytes{0xEC, 0x86, 0, 0, 0, 0, 0, 0, 0x23, 0x31, 0x4F, 0x84, 0x3F, 0x80, 0x00, 0x00}));
    // CodecID, CodecName and the picture size of the key frame (640 x 360).
    EXPECT_EQ(Bytes(body + 145, body + 169),
              (Bytes{0x86, 0x85, 'V', '_', 'V', 'P', '8', 0x25, 0x86, 0x88, 0x83, 'V', 'P', '8', 0xE0, 0x88, 0xB0,
                     0x82, 0x02, 0x80, 0xBA, 0x82, 0x01, 0x68}));

    // 1F 43 B6 75 F5 E7 81 00 A0 F0 FA 81 00 9B 81 05 A1 E8 81 00 00 00 and the frame.
    Bytes want = {0x1F, 0x43, 0xB6, 0x75, 0xF5, 0xE7, 0x81, 0x00, 0xA0, 0xF0, 0xFA,
                  0x81, 0x00, 0x9B, 0x81, 0x05, 0xA1, 0xE8, 0x81, 0x00, 0x00, 0x00};
    Bytes frame = Vp8(true, 100);
    want.insert(want.end(), frame.begin(), frame.end());
    EXPECT_EQ(Cluster(0), want);
    // The second key frame, 5 ms after the first, lasting 3 ms.
    want[7] = 0x05;
    want[15] = 0x03;
    EXPECT_EQ(Cluster(1), want);
}

// An inter frame refers back to the last key frame: ReferenceBlock is a negative timecode.
TEST_F(WebMContainerTest, ClusterFieldsByTime)
{
    struct Case {
        const char* name;
        u32 offsetMs;   // from the first frame
        bool key;
        Bytes timecode; // E7 with size and value
        Bytes reference;
        Bytes duration;
    };
    const Case cases[] = {
        // A duration of 300 ms does not wrap to 44.
        {"key at 0", 0, true, {0xE7, 0x81, 0x00}, {}, {0x9B, 0x82, 0x01, 0x2C}},
        {"inter 300 ms after the key", 300, false, {0xE7, 0x82, 0x01, 0x2C}, {0xFB, 0x82, 0xFE, 0xD4}, {0x9B, 0x81, 40}},
        {"a long gap", 340, false, {0xE7, 0x82, 0x01, 0x54}, {0xFB, 0x82, 0xFE, 0xAC}, {0x9B, 0x82, 0x01, 0x2C}},
        {"key at 640", 640, true, {0xE7, 0x82, 0x02, 0x80}, {}, {0x9B, 0x83, 0x01, 0x0E, 0xF0}},
        {"70 s after the first", 70000, false, {0xE7, 0x83, 0x01, 0x11, 0x70}, {0xFB, 0x83, 0xFE, 0xF1, 0x10},
         {0x9B, 0x81, 33}},
    };
    const u32 base = 0xFFFF0000;  // the timestamps wrap on the way
    for (const Case& k : cases) Put(Vp8(k.key, 20), base + k.offsetMs * 100);
    Put(Vp8(false, 20), base + 70033 * 100);
    ASSERT_EQ(out.samples.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.name);
        Bytes group = {0xFA, 0x81, (byte)(k.key ? 0 : 1)};
        Append(group, k.reference);
        Append(group, k.duration);
        Append(group, {0xA1, 0x98, 0x81, 0, 0, 0});
        Append(group, Vp8(k.key, 20));
        Bytes content = k.timecode;
        Append(content, {0xA0, (byte)(0x80 | group.size())});
        Append(content, group);
        Bytes want = {0x1F, 0x43, 0xB6, 0x75, (byte)(0x80 | content.size())};
        Append(want, content);
        EXPECT_EQ(Cluster(i), want);
    }
}

TEST_F(WebMContainerTest, FramesBeforeKeyFrameAreDropped)
{
    Put(Vp8(false, 50), 0);
    Put(Vp8(true, 8), 100);  // a key frame too short to carry its size
    Put(Vp8(false, 50), 200);
    Put(Bytes{}, 300);
    EXPECT_TRUE(out.samples.empty());
    Put(Vp8(true, 50, 320, 240), 400);
    Put(Vp8(false, 50), 500);
    ASSERT_EQ(out.samples.size(), 1u);
    EXPECT_EQ(out.samples[0].size(), webm::kHeaderSize + 22 + 50);
}

TEST_F(WebMContainerTest, InitializeWaitsForNextKeyFrame)
{
    Put(Vp8(true, 50), 0);
    Put(Vp8(false, 50), 100);
    c.Initialize();
    Put(Vp8(false, 50), 200);
    Put(Vp8(true, 50, 1280, 720), 900);
    Put(Vp8(false, 50), 1000);
    ASSERT_EQ(out.samples.size(), 2u);
    const Bytes& second = out.samples[1];
    ASSERT_GT(second.size(), webm::kHeaderSize);
    EXPECT_EQ(second[0], 0x1A);
    // Width and height of the new file; its first cluster at timecode 0.
    const byte* video = second.data() + 36 + 12 + 161;
    EXPECT_EQ(Bytes(video, video + 8), (Bytes{0xB0, 0x82, 0x05, 0x00, 0xBA, 0x82, 0x02, 0xD0}));
    EXPECT_EQ(Bytes(second.begin() + webm::kHeaderSize + 5, second.begin() + webm::kHeaderSize + 8),
              (Bytes{0xE7, 0x81, 0x00}));
}

TEST(WebMContainerVp9Test, Vp9FramesGetTheirSizeAndCodec)
{
    ContainerOutput out;
    WebMContainer c(&out, nullptr, true);
    Bytes inter = Vp9(false), key = Vp9(true);
    c.PutSample(inter.data(), (int)inter.size(), 0);
    c.PutSample(key.data(), (int)key.size(), 100);
    c.PutSample(inter.data(), (int)inter.size(), 200);
    c.PutSample(inter.data(), (int)inter.size(), 300);
    ASSERT_EQ(out.samples.size(), 2u);
    const byte* body = out.samples[0].data() + 36 + 12;
    EXPECT_EQ(Bytes(body + 145, body + 152), (Bytes{0x86, 0x85, 'V', '_', 'V', 'P', '9'}));
    EXPECT_EQ(Bytes(body + 161, body + 169), (Bytes{0xB0, 0x82, 0x01, 0x40, 0xBA, 0x82, 0x00, 0xB4}));
    // The key frame is one (priority 0, no reference), the inter frame refers back to it.
    const Bytes& c0 = out.samples[0];
    EXPECT_EQ(Bytes(c0.begin() + webm::kHeaderSize + 8, c0.begin() + webm::kHeaderSize + 13),
              (Bytes{0xA0, 0xB4, 0xFA, 0x81, 0x00}));
    EXPECT_EQ(Bytes(out.samples[1].begin() + 10, out.samples[1].begin() + 13), (Bytes{0xFA, 0x81, 0x01}));
    EXPECT_EQ(Bytes(out.samples[1].begin() + 13, out.samples[1].begin() + 16), (Bytes{0xFB, 0x81, 0xFF}));
}

TEST(WebMHeaderTest, DateUtcIsNanosecondsSince2001)
{
    EXPECT_EQ(webm::DateUtc(978307200000ull), 0);
    EXPECT_EQ(webm::DateUtc(978307201500ull), 1500000000ll);
    EXPECT_EQ(webm::DateUtc(0), -978307200000000000ll);
    webm::Track t{false, 640, 360, 978307200000ull + 1, {}, {}};
    byte buf[webm::kHeaderSize];
    ByteWriter w(buf, sizeof buf);
    ASSERT_TRUE(webm::WriteHeader(w, t));
    EXPECT_EQ(w.Offset(), webm::kHeaderSize);
    // Info starts at 47 behind the segment's size; DateUTC follows SegmentUID and TimecodeScale.
    const byte* date = buf + 36 + 12 + 47 + 5 + 19 + 7;
    EXPECT_EQ(Bytes(date, date + 11), (Bytes{0x44, 0x61, 0x88, 0, 0, 0, 0, 0, 0x0F, 0x42, 0x40}));
}

}  // namespace
