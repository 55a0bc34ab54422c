#pragma once
// A capture session of one simulated camera, run unpaced: its pictures go to the delegate on the
// main queue, one a step, and the session stops once they have all arrived.
#include <gtest/gtest.h>

#include <memory>

#include "platform/av_foundation/av_foundation_testing.h"
#include "platform/main_queue/main_queue.h"

inline void CaptureSteps(const std::shared_ptr<AVCaptureDevice>& device, AVCaptureVideoDataOutputSampleBufferDelegate* delegate,
                         int steps)
{
    auto session = std::make_shared<AVCaptureSession>();
    NSError error;
    auto input = AVCaptureDeviceInput::deviceInputWithDevice(device, &error);
    ASSERT_TRUE(input);
    session->addInput(input);
    auto output = std::make_shared<AVCaptureVideoDataOutput>();
    session->addOutput(output);
    output->setSampleBufferDelegate(delegate, dispatch_get_main_queue());
    session->startRunning();
    for (int i = 0; i < steps; i++) EXPECT_EQ(1, SimulatedCamerasStep()) << "step " << i;
    PlatformMainQueueDrain();
    session->stopRunning();
    output->setSampleBufferDelegate(nullptr, nullptr);
    PlatformMainQueueDrain();
}
