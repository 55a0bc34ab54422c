// HUBLIO_AV_MARKS: the marks lie at the start of every period of the steady clock, and a
// camera's pictures captured in one flash white outside the counter band, whose counter still
// reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/av_foundation/av_foundation_testing.h"
#include "platform/av_marks/av_marks.h"
#include "platform/camera_pattern/camera_pattern.h"
#include "test/platform/av_foundation/capture_steps.h"

namespace {

constexpr int64_t ms = 1000000;

// Read once, at the first use: set before any.
const bool set = setenv("HUBLIO_AV_MARKS", "1000:200", 1) == 0;

TEST(AvMarks, AtTheStartOfEveryPeriod)
{
    ASSERT_TRUE(set);
    ASSERT_TRUE(AvMarksSet());
    const struct {
        int64_t at;
        bool mark;
    } cases[] = {{0, true}, {199 * ms, true}, {200 * ms, false}, {999 * ms, false}, {1000 * ms, true},
                 {5150 * ms, true}, {5250 * ms, false}, {-1, false}};
    for (const auto& c : cases) EXPECT_EQ(c.mark, AvMarkAt(c.at)) << c.at;
}

struct Collect : AVCaptureVideoDataOutputSampleBufferDelegate {
    void captureOutputDidOutputSampleBuffer(AVCaptureOutput*, CMSampleBufferRef sample, AVCaptureConnection*) override
    {
        CVPixelBufferRef b = CMSampleBufferGetImageBuffer(sample);
        const byte* y = (const byte*)CVPixelBufferGetBaseAddressOfPlane(b, 0);
        int pitch = (int)CVPixelBufferGetBytesPerRowOfPlane(b, 0), w = (int)CVPixelBufferGetWidth(b),
            h = (int)CVPixelBufferGetHeight(b);
        u32 counter = 0;
        counters.push_back(CameraPatternReadCounter(y, pitch, w, h, &counter) ? (long)counter : -1);
        // White rows everywhere but the band.
        bool white = true;
        for (int r = 0; r < h; r++)
            for (int x = 0; x < w && !CameraPatternBandRow(r, h); x++) white = white && y[r * pitch + x] == 235;
        flashed.push_back(white);
    }
    void captureOutputDidDropSampleBuffer(AVCaptureOutput*, CMSampleBufferRef, AVCaptureConnection*) override {}
    std::vector<long> counters;
    std::vector<bool> flashed;
};

TEST(AvMarks, CameraFlashesInTheMarks)
{
    ASSERT_TRUE(set);
    // Unpaced, the pictures are stamped from 1 s on, one frame duration apart: those from 1.0 s
    // and from 2.0 s for 200 ms are in a mark.
    SimulatedCamerasSetPaced(false);
    // A small picture: the pattern is drawn pixel by pixel.
    SimulatedCameraModel camera = SimulatedBuiltInCamera();
    camera.presets = {AVCaptureSessionPreset352x288};
    camera.formats = {{352, 288, {{30, 30}}}};
    SimulatedCameraConnect(camera);
    auto device = AVCaptureDevice::deviceWithUniqueID(camera.uniqueID);
    ASSERT_TRUE(device);
    Collect collect;
    ASSERT_NO_FATAL_FAILURE(CaptureSteps(device, &collect, 36));

    CMTime d = SimulatedCameraFrameDuration(SimulatedBuiltInCamera().uniqueID);
    ASSERT_EQ(36u, collect.flashed.size());
    for (size_t n = 0; n < collect.flashed.size(); n++) {
        int64_t pts = 1000 * ms + (int64_t)n * (d.value * 1000000000 / d.timescale);
        EXPECT_EQ(AvMarkAt(pts), collect.flashed[n]) << n;
        EXPECT_EQ((long)n, collect.counters[n]) << "the counter reads in a flash too";
    }
    EXPECT_TRUE(collect.flashed[0]);
    EXPECT_FALSE(collect.flashed[10]);
    EXPECT_TRUE(collect.flashed[33]);
}

}  // namespace
