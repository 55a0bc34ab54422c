// Raw frames through the H.264 compression session of one session and back through the
// decompression session of another; pictures coded in several slices (libx264, as encoders on
// several threads make them); VP8 frames re-encoded to H.264 and back.
#include <gtest/gtest.h>
#include <x264.h>

#include <algorithm>

#include "platform/serial_queue/serial_queue.h"
#include "test/video/pictures.h"
#include "test/video/results.h"
#include "video/rtp/annex_b.h"
#include "video/transcoding/transcoding_session.h"

namespace {

const int W = 640, H = 360;
const u32 kbps500 = 400u << 16;

std::vector<int> NalTypes(const std::vector<byte>& au)
{
    std::vector<int> types;
    AnnexBSplitter split(au.data(), au.size());
    const byte* nal;
    size_t n;
    while (split.Next(&nal, &n))
        if (n) types.push_back(nal[0] & 0x1f);
    return types;
}

class TranscodingSessionH264Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        encoder = TranscodingSession::Create(0, &encoded, &queue);
        decoder = TranscodingSession::Create(1, &decoded, &queue);
        encoder->start();
        decoder->start();
    }
    void TearDown() override
    {
        encoder->stop();
        decoder->stop();
        queue.Sync([] {});
        PlatformMainQueueDrain();
    }
    void Encode(int n, u32 flags, i16 seqDiff = 0)
    {
        std::vector<byte> f = MovingPicture(W, H, W, n);
        encoder->transcode((u32)n * 3000, 3000, seqDiff, MallocCopy(f), (u32)f.size(), W, H, W, flags | kbps500,
                           TRANSCODING_RAW, TRANSCODING_H264);
        queue.Sync([] {});
    }
    void Decode(const TranscodeResults::Result& r, i16 seqDiff, int to = TRANSCODING_RAW)
    {
        decoder->transcode(r.timestamp, r.duration, seqDiff, MallocCopy(r.data), (u32)r.data.size(), 0, 0, 0, 0,
                           TRANSCODING_H264, to);
    }

    PlatformSerialQueue queue{"videoDispatchQueue"};
    TranscodeResults encoded, decoded;
    std::shared_ptr<TranscodingSession> encoder, decoder;
};

TEST_F(TranscodingSessionH264Test, RoundTripKeepsThePicture)
{
    const int frames = 30;
    for (int n = 0; n < frames; n++) Encode(n, n == 20 ? 1 : 0, n == 5 ? -3 : 0);
    ASSERT_TRUE(encoded.WaitFor(frames)) << "H.264 frames missing: " << encoded.results.size();
    for (size_t i = 0; i < encoded.results.size(); i++) {
        const auto& r = encoded.results[i];
        EXPECT_EQ(r.timestamp, (u32)i * 3000);
        EXPECT_EQ(r.duration, 3000u);
        EXPECT_EQ(r.seqDiff, i == 5 ? -3 : 0);
        EXPECT_EQ(r.width, (u32)W);
        std::vector<int> types = NalTypes(r.data);
        ASSERT_FALSE(types.empty());
        bool key = i == 0 || i == 20;
        EXPECT_EQ(r.flags, key ? 1u : 0u) << "frame " << i;
        if (key) {
            ASSERT_GE(types.size(), 3u);
            EXPECT_EQ(types[0], 7);
            EXPECT_EQ(types[1], 8);
            EXPECT_EQ(types.back(), 5);
        }
        else {
            EXPECT_EQ(types.back(), 1) << "frame " << i;
            EXPECT_EQ(std::count(types.begin(), types.end(), 7), 0);
        }
        Decode(r, 0);
    }
    ASSERT_TRUE(decoded.WaitFor(frames)) << "decoded pictures missing: " << decoded.results.size();
    for (size_t i = 0; i < decoded.results.size(); i++) {
        const auto& r = decoded.results[i];
        ASSERT_EQ(r.width, (u32)W);
        ASSERT_EQ(r.height, (u32)H);
        EXPECT_EQ(r.timestamp, (u32)i * 3000);
        std::vector<byte> want = MovingPicture(W, H, W, (int)i);
        EXPECT_GE(LumaPsnr(want.data(), W, r.data.data(), (int)r.stride, W, H), 30.0) << "frame " << i;
    }
}

// Each picture in three slices: the decoder shows it whole, once.
TEST_F(TranscodingSessionH264Test, PictureInSlicesDecodesWhole)
{
    x264_param_t p;
    ASSERT_EQ(x264_param_default_preset(&p, "veryfast", "zerolatency"), 0);
    p.i_width = W;
    p.i_height = H;
    p.i_csp = X264_CSP_I420;
    p.i_threads = 1;
    p.i_slice_count = 3;
    p.b_repeat_headers = 1;
    p.b_annexb = 1;
    ASSERT_EQ(x264_param_apply_profile(&p, "baseline"), 0);
    x264_t* x264 = x264_encoder_open(&p);
    ASSERT_NE(x264, nullptr);
    const int frames = 5;
    for (int n = 0; n < frames; n++) {
        std::vector<byte> f = MovingPicture(W, H, W, n);
        x264_picture_t in, out;
        x264_picture_init(&in);
        in.img.i_csp = X264_CSP_I420;
        in.img.i_plane = 3;
        in.img.plane[0] = f.data();
        in.img.plane[1] = f.data() + W * H;
        in.img.plane[2] = f.data() + W * H + W / 2 * H / 2;
        in.img.i_stride[0] = W;
        in.img.i_stride[1] = in.img.i_stride[2] = W / 2;
        in.i_pts = n;
        x264_nal_t* nals;
        int count = 0;
        int bytes = x264_encoder_encode(x264, &nals, &count, &in, &out);
        ASSERT_GT(bytes, 0);
        int slices = 0;
        for (int i = 0; i < count; i++) slices += nals[i].i_type == NAL_SLICE || nals[i].i_type == NAL_SLICE_IDR;
        EXPECT_EQ(slices, 3);
        TranscodeResults::Result r;
        r.timestamp = (u32)n * 3000;
        r.duration = 3000;
        r.data.assign(nals[0].p_payload, nals[0].p_payload + bytes);
        Decode(r, 0);
    }
    x264_encoder_close(x264);
    ASSERT_TRUE(decoded.WaitFor(frames)) << "decoded pictures missing: " << decoded.results.size();
    queue.Sync([] {});
    PlatformMainQueueDrain();
    ASSERT_EQ(decoded.results.size(), (size_t)frames);
    for (int n = 0; n < frames; n++) {
        const auto& r = decoded.results[(size_t)n];
        EXPECT_EQ(r.timestamp, (u32)n * 3000);
        std::vector<byte> want = MovingPicture(W, H, W, n);
        EXPECT_GE(LumaPsnr(want.data(), W, r.data.data(), (int)r.stride, W, H), 30.0) << "picture " << n;
    }
}

TEST_F(TranscodingSessionH264Test, AfterLossDecodingWaitsForIdr)
{
    for (int n = 0; n < 6; n++) Encode(n, n == 4 ? 1 : 0);
    ASSERT_TRUE(encoded.WaitFor(6));
    Decode(encoded.results[0], 0);
    Decode(encoded.results[2], 1);
    Decode(encoded.results[3], 0);
    Decode(encoded.results[4], 0);
    Decode(encoded.results[5], 0);
    ASSERT_TRUE(decoded.WaitFor(3));
    queue.Sync([] {});
    PlatformMainQueueDrain();
    ASSERT_EQ(decoded.results.size(), 3u);
    EXPECT_EQ(decoded.results[1].timestamp, 4u * 3000);
    EXPECT_EQ(decoded.results[1].seqDiff, 3);
    EXPECT_EQ(decoded.results[1].flags, 1u);
    EXPECT_EQ(decoded.results[2].seqDiff, 0);
}

TEST_F(TranscodingSessionH264Test, AccessUnitWithoutStartCodeIsNotDecoded)
{
    std::vector<byte> junk = {0x65, 0x88, 0x84, 0x00};
    decoder->transcode(0, 3000, 0, MallocCopy(junk), (u32)junk.size(), 0, 0, 0, 0, TRANSCODING_H264, TRANSCODING_RAW);
    queue.Sync([] {});
    PlatformMainQueueDrain();
    EXPECT_TRUE(decoded.results.empty());
}

// H.264 decoded and re-encoded as VP8 by one session; VP8 decoded by another.
TEST_F(TranscodingSessionH264Test, H264ToVp8)
{
    for (int n = 0; n < 10; n++) Encode(n, 0);
    ASSERT_TRUE(encoded.WaitFor(10));
    for (const auto& r : encoded.results) Decode(r, 0, TRANSCODING_VP8);
    ASSERT_TRUE(decoded.WaitFor(10)) << "VP8 frames missing: " << decoded.results.size();
    EXPECT_EQ(decoded.results[0].flags, 1u);
    TranscodeResults raw;
    auto vp8 = TranscodingSession::Create(2, &raw, &queue);
    vp8->start();
    for (const auto& r : decoded.results)
        vp8->transcode(r.timestamp, r.duration, 0, MallocCopy(r.data), (u32)r.data.size(), 0, 0, 0, 0, TRANSCODING_VP8,
                       TRANSCODING_RAW);
    ASSERT_TRUE(raw.WaitFor(10));
    for (size_t i = 0; i < raw.results.size(); i++) {
        std::vector<byte> want = MovingPicture(W, H, W, (int)i);
        EXPECT_GE(LumaPsnr(want.data(), W, raw.results[i].data.data(), (int)raw.results[i].stride, W, H), 25.0)
            << "frame " << i;
    }
    vp8->stop();
    queue.Sync([] {});
}

} // namespace
