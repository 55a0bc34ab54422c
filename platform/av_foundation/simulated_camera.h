#pragma once
// The objects behind the stand-in: the registry of connected cameras and what a running session
// streams from one of them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/av_foundation/av_foundation.h"
#include "platform/av_foundation/av_foundation_testing.h"

struct AVCaptureVideoDataOutput::State {
    std::mutex lock;
    AVCaptureVideoDataOutputSampleBufferDelegate* delegate = nullptr;
    dispatch_queue_t queue;
    AVCaptureVideoDataOutput* output = nullptr;
    int width = 0, height = 0;  // 0: the device format's
    OSType pixelFormat = 0;     // 0: the camera's first
    std::shared_ptr<SimulatedCamera> camera;  // of the session it was added to
};

struct AVCaptureSession::State {
    std::mutex lock;
    NSString preset;
    std::vector<std::shared_ptr<AVCaptureInput>> inputs;
    std::vector<std::shared_ptr<AVCaptureOutput>> outputs;
    std::set<AVCaptureSessionObserver*> observers;
    bool running = false;
    std::thread pacer;
    std::atomic<bool> stopPacer{false};
};

struct SimulatedCamera {
    explicit SimulatedCamera(SimulatedCameraModel model);
    SimulatedCameraModel model;
    std::vector<std::shared_ptr<AVCaptureDeviceFormat>> formats;
    std::shared_ptr<AVCaptureDevice> device;

    std::mutex lock;
    bool connected = true;
    bool locked = false;
    std::shared_ptr<AVCaptureDeviceFormat> activeFormat;
    CMTime minDuration = kCMTimeInvalid, maxDuration = kCMTimeInvalid;
    std::weak_ptr<AVCaptureSession::State> session;  // the running session that holds it
    unsigned frames = 0;
    int64_t lastPts = 0;

    // One frame to the output of the running session: true when one went out.
    bool Deliver(const std::shared_ptr<AVCaptureVideoDataOutput::State>& output, bool paced);
    CMTime FrameDuration();
};

// Connected cameras, in the order connected.
std::vector<std::shared_ptr<SimulatedCamera>> SimulatedCameras();
bool SimulatedCamerasPaced();
// The picture of frame n as the pixel format lays it out, in a new buffer; null for a format the
// cameras do not make. A flash makes it white outside the pattern's counter band.
CVPixelBufferRef SimulatedCameraPicture(int width, int height, OSType format, unsigned n, bool flash = false);
// The camera is gone: its running session hears of a runtime error and gets no more frames.
void SimulatedCameraEndStream(const std::shared_ptr<SimulatedCamera>& camera);
// The file's size when a file replaces the pattern (0 x 0 without).
void SimulatedCameraFileSize(int* width, int* height);
