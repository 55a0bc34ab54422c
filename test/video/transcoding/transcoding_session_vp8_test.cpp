// Raw frames through the VP8 encoder of one session and back through the decoder of another.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/serial_queue/serial_queue.h"
#include "test/video/pictures.h"
#include "test/video/results.h"
#include "video/transcoding/transcoding_session.h"

namespace {

const int W = 640, H = 360;
const u32 kbps500 = 400u << 16;  // the target is B + B/4
const u32 q4to63 = 4u << 4 | 63u << 10;

class TranscodingSessionVp8Test : public ::testing::Test {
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
    void Encode(int n, u32 flags, int stride = W)
    {
        encoder->transcode((u32)n * 3000, 3000, 0, MallocCopy(MovingPicture(W, H, stride, n)),
                           (u32)MovingPicture(W, H, stride, n).size(), W, H, stride, flags | kbps500 | q4to63,
                           TRANSCODING_RAW, TRANSCODING_VP8);
        queue.Sync([] {});  // one at a time, so that no frame is dropped for back-pressure
    }
    void Decode(const TranscodeResults::Result& r, i16 seqDiff)
    {
        decoder->transcode(r.timestamp, r.duration, seqDiff, MallocCopy(r.data), (u32)r.data.size(), 0, 0, 0, 0,
                           TRANSCODING_VP8, TRANSCODING_RAW);
    }

    PlatformSerialQueue queue{"videoDispatchQueue"};
    TranscodeResults encoded, decoded;
    std::shared_ptr<TranscodingSession> encoder, decoder;
};

TEST_F(TranscodingSessionVp8Test, RoundTripKeepsThePicture)
{
    const int frames = 30;
    for (int n = 0; n < frames; n++) Encode(n, 0);
    ASSERT_TRUE(encoded.WaitFor(frames)) << "VP8 frames missing: " << encoded.results.size();
    EXPECT_EQ(encoded.results[0].flags, 1u);
    size_t bytes = 0;
    for (size_t i = 0; i < encoded.results.size(); i++) {
        const auto& r = encoded.results[i];
        EXPECT_EQ(r.session, 0);
        EXPECT_EQ(r.timestamp, (u32)i * 3000);
        EXPECT_EQ(r.width, (u32)W);
        EXPECT_EQ(r.stride, (u32)W);
        if (i > 0) {
            EXPECT_EQ(r.flags, 0u);
        }
        bytes += r.data.size();
        Decode(r, 0);
    }
    // 500 kbit/s at 30 frames/s: about 2 kB a frame after the key frame; allow a wide margin.
    EXPECT_LT(bytes, 30u * 2083u * 3u);
    ASSERT_TRUE(decoded.WaitFor(frames)) << "decoded pictures missing: " << decoded.results.size();
    for (size_t i = 0; i < decoded.results.size(); i++) {
        const auto& r = decoded.results[i];
        ASSERT_EQ(r.width, (u32)W);
        ASSERT_EQ(r.height, (u32)H);
        ASSERT_GE(r.data.size(), (size_t)r.stride * H * 3 / 2);
        std::vector<byte> want = MovingPicture(W, H, W, (int)i);
        double psnr = LumaPsnr(want.data(), W, r.data.data(), (int)r.stride, W, H);
        EXPECT_GE(psnr, 30.0) << "frame " << i;
    }
}

TEST_F(TranscodingSessionVp8Test, KeyFrameOnRequestAndStrideWiderThanPicture)
{
    for (int n = 0; n < 5; n++) Encode(n, n == 3 ? 1 : 0, W + 32);
    ASSERT_TRUE(encoded.WaitFor(5));
    std::vector<u32> flags;
    for (const auto& r : encoded.results) flags.push_back(r.flags);
    EXPECT_EQ(flags, (std::vector<u32>{1, 0, 0, 1, 0}));
}

TEST_F(TranscodingSessionVp8Test, FrameShorterThanItsSizesIsDropped)
{
    std::vector<byte> f = MovingPicture(W, H, W, 0);
    encoder->transcode(0, 3000, 0, MallocCopy(f), (u32)f.size() - 1, W, H, W, kbps500 | q4to63, TRANSCODING_RAW,
                       TRANSCODING_VP8);
    encoder->transcode(0, 3000, 0, MallocCopy(f), (u32)f.size(), W, H, W / 2, kbps500 | q4to63, TRANSCODING_RAW,
                       TRANSCODING_VP8);
    Encode(1, 0);
    ASSERT_TRUE(encoded.WaitFor(1));
    PlatformMainQueueDrain();
    EXPECT_EQ(encoded.results.size(), 1u);
    EXPECT_EQ(encoded.results[0].timestamp, 3000u);
}

// Five frames wait while the queue is busy: the first two are dropped, the last three encoded.
TEST_F(TranscodingSessionVp8Test, BacklogDropsOldestFrames)
{
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    queue.Async([&] {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return release; });
    });
    for (int n = 0; n < 5; n++) {
        std::vector<byte> f = MovingPicture(W, H, W, n);
        encoder->transcode((u32)n, 3000, 0, MallocCopy(f), (u32)f.size(), W, H, W, kbps500 | q4to63, TRANSCODING_RAW,
                           TRANSCODING_VP8);
    }
    {
        std::lock_guard<std::mutex> l(m);
        release = true;
    }
    cv.notify_one();
    queue.Sync([] {});
    ASSERT_TRUE(encoded.WaitFor(3));
    PlatformMainQueueDrain();
    ASSERT_EQ(encoded.results.size(), 3u);
    EXPECT_EQ(encoded.results[0].timestamp, 2u);
    EXPECT_EQ(encoded.results[2].timestamp, 4u);
}

// After a lost frame nothing is decoded until a key frame; its picture carries the frames missed.
TEST_F(TranscodingSessionVp8Test, GapWaitsForKeyFrame)
{
    for (int n = 0; n < 6; n++) Encode(n, n == 4 ? 1 : 0);
    ASSERT_TRUE(encoded.WaitFor(6));
    Decode(encoded.results[0], 0);
    Decode(encoded.results[2], 1);  // frame 1 lost
    Decode(encoded.results[3], 0);
    Decode(encoded.results[4], 0);  // key frame
    Decode(encoded.results[5], 0);
    ASSERT_TRUE(decoded.WaitFor(3));
    queue.Sync([] {});
    PlatformMainQueueDrain();
    ASSERT_EQ(decoded.results.size(), 3u);
    EXPECT_EQ(decoded.results[0].seqDiff, 0);
    EXPECT_EQ(decoded.results[1].timestamp, 4u * 3000);
    EXPECT_EQ(decoded.results[1].seqDiff, 3);
    EXPECT_EQ(decoded.results[1].flags, 1u);
    EXPECT_EQ(decoded.results[2].seqDiff, 0);
}

} // namespace
