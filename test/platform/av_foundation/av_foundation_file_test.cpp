// HUBLIO_VIDEO_CAMERA: the simulated cameras deliver the raw I420 file's pictures in a loop, at
// the file's size, instead of their pattern.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "platform/av_foundation/av_foundation_testing.h"
#include "platform/camera_pattern/camera_pattern.h"
#include "platform/main_queue/main_queue.h"
#include "test/platform/av_foundation/capture_steps.h"

namespace {

struct Collect : AVCaptureVideoDataOutputSampleBufferDelegate {
    void captureOutputDidOutputSampleBuffer(AVCaptureOutput*, CMSampleBufferRef sample, AVCaptureConnection*) override
    {
        CVPixelBufferRef b = CMSampleBufferGetImageBuffer(sample);
        u32 counter = 0;
        sizes.push_back({(int)CVPixelBufferGetWidth(b), (int)CVPixelBufferGetHeight(b)});
        bool read = CameraPatternReadCounter((const byte*)CVPixelBufferGetBaseAddressOfPlane(b, 0),
                                             (int)CVPixelBufferGetBytesPerRowOfPlane(b, 0), sizes.back().first,
                                             sizes.back().second, &counter);
        counters.push_back(read ? (long)counter : -1);
    }
    void captureOutputDidDropSampleBuffer(AVCaptureOutput*, CMSampleBufferRef, AVCaptureConnection*) override {}
    std::vector<long> counters;
    std::vector<std::pair<int, int>> sizes;
};

TEST(AVFoundationFile, CamerasPlayTheFileInALoop)
{
    const int w = 320, h = 240;
    char path[] = "/tmp/hublio-camera-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::vector<byte> picture((size_t)w * h * 3 / 2);
    for (u32 n : {100u, 101u, 102u}) {
        CameraPatternDrawI420(picture.data(), w, picture.data() + w * h, picture.data() + w * h * 5 / 4, w / 2, w, h, n);
        ASSERT_EQ((ssize_t)picture.size(), write(fd, picture.data(), picture.size()));
    }
    // Half a picture more is not played.
    ASSERT_EQ(1000, write(fd, picture.data(), 1000));
    close(fd);
    setenv("HUBLIO_VIDEO_CAMERA", (std::to_string(w) + "x" + std::to_string(h) + ":" + path).c_str(), 1);

    SimulatedCamerasSetPaced(false);
    auto device = AVCaptureDevice::deviceWithUniqueID(SimulatedBuiltInCamera().uniqueID);
    ASSERT_TRUE(device);
    ASSERT_EQ(1u, device->formats().size()) << "the file's size is the only format";
    CMVideoDimensions d = CMVideoFormatDescriptionGetDimensions(device->formats()[0]->formatDescription());
    EXPECT_EQ(w, d.width);
    EXPECT_EQ(h, d.height);

    Collect collect;
    ASSERT_NO_FATAL_FAILURE(CaptureSteps(device, &collect, 4));
    EXPECT_EQ((std::vector<long>{100, 101, 102, 100}), collect.counters);
    ASSERT_FALSE(collect.sizes.empty());
    EXPECT_EQ(std::make_pair(w, h), collect.sizes[0]);

    EXPECT_FALSE(SimulatedCamerasUseFile(path, 640, 480)) << "no whole picture of that size";
    unlink(path);
    PlatformMainQueueDrain();
}

}  // namespace
