// HUBLIO_VIDEO_CAMERA_RATE: every simulated camera connected with the setting offers that rate
// only, so a capture that would pick a slower one runs at it (the benchmarks' equal rates).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/av_foundation/av_foundation_testing.h"

namespace {

// The frame-rate ranges of every format of the camera of that identifier.
std::vector<std::pair<double, double>> Rates(const std::string& uniqueID)
{
    std::vector<std::pair<double, double>> rates;
    auto device = AVCaptureDevice::deviceWithUniqueID(uniqueID);
    if (!device) return rates;
    for (const auto& f : device->formats())
        for (const AVFrameRateRange& r : f->videoSupportedFrameRateRanges()) rates.push_back({r.minFrameRate, r.maxFrameRate});
    return rates;
}

TEST(AVFoundationRate, CamerasOfferTheSetRateOnly)
{
    SimulatedCameraModel camera = SimulatedBuiltInCamera();
    camera.uniqueID = "rate-camera";
    camera.formats = {{640, 480, {{1, 30}}}, {352, 288, {{15, 30}, {1, 5}}}};

    unsetenv("HUBLIO_VIDEO_CAMERA_RATE");
    SimulatedCameraConnect(camera);
    EXPECT_EQ((std::vector<std::pair<double, double>>{{1, 30}, {15, 30}, {1, 5}}), Rates(camera.uniqueID))
        << "without the setting a camera keeps its ranges";

    setenv("HUBLIO_VIDEO_CAMERA_RATE", "30", 1);
    SimulatedCameraConnect(camera);
    EXPECT_EQ((std::vector<std::pair<double, double>>{{30, 30}, {30, 30}}), Rates(camera.uniqueID));

    unsetenv("HUBLIO_VIDEO_CAMERA_RATE");
    SimulatedCamerasReset();
}

}  // namespace
