// A simulated camera's pictures through the VP8 encoder and decoder of the transcoding sessions:
// the frame counter drawn in reads back from every decoded picture, in order.
#include <gtest/gtest.h>

#include "platform/serial_queue/serial_queue.h"
#include "test/video/camera/camera_frames.h"
#include "test/video/pictures.h"
#include "test/video/results.h"

namespace {

TEST(CameraVp8, CounterReadsBackInOrderAfterCoding)
{
    SimulatedCamerasReset();
    SimulatedCamerasSetPaced(false);
    CameraFrames events;
    auto camera = std::make_shared<ActiveCamera>(SimulatedBuiltInCamera().uniqueID, &events, nullptr);
    camera->setRequest("", 640, 360, false);
    ASSERT_TRUE(camera->start());
    const int frames = 30;
    for (int n = 0; n < frames; n++) ASSERT_EQ(1, events.Step());
    ASSERT_EQ((size_t)frames, events.frames.size());

    PlatformSerialQueue queue("videoDispatchQueue");
    TranscodeResults encoded, decoded;
    auto encoder = TranscodingSession::Create(0, &encoded, &queue);
    auto decoder = TranscodingSession::Create(1, &decoded, &queue);
    encoder->start();
    decoder->start();
    const u32 kbps500 = 400u << 16, q4to63 = 4u << 4 | 63u << 10;
    for (const CameraFrames::Frame& f : events.frames) {
        encoder->transcode(f.timestamp, 0, 0, MallocCopy(f.data), (u32)f.data.size(), (u32)f.width, (u32)f.height,
                           (u32)f.pitch, kbps500 | q4to63, TRANSCODING_RAW, TRANSCODING_VP8);
        queue.Sync([] {});
    }
    ASSERT_TRUE(encoded.WaitFor(frames)) << "VP8 frames missing: " << encoded.results.size() << " of " << frames;
    for (const auto& r : encoded.results)
        decoder->transcode(r.timestamp, r.duration, 0, MallocCopy(r.data), (u32)r.data.size(), 0, 0, 0, 0,
                           TRANSCODING_VP8, TRANSCODING_RAW);
    ASSERT_TRUE(decoded.WaitFor(frames)) << "decoded pictures missing: " << decoded.results.size() << " of " << frames;
    for (size_t i = 0; i < decoded.results.size(); i++) {
        const auto& r = decoded.results[i];
        ASSERT_EQ(640u, r.width);
        ASSERT_EQ(360u, r.height);
        u32 counter = 0;
        ASSERT_TRUE(CameraPatternReadCounter(r.data.data(), (int)r.stride, (int)r.width, (int)r.height, &counter))
            << "picture " << i;
        EXPECT_EQ((u32)i, counter);
    }
    encoder->stop();
    decoder->stop();
    queue.Sync([] {});
    PlatformMainQueueDrain();
    camera->stop();
    SimulatedCamerasReset();
    PlatformMainQueueDrain();
}

}  // namespace
