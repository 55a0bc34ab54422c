#pragma once
// The user interface's capture object for one camera: it builds a capture session for the
// device (preset, device format, frame duration and pixel format closest to what the core asked
// for), turns each camera frame into an I420 picture of a pool of four, and hands the picture to
// the core without a copy. start and stop run on the video queue, frames on the main queue.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/av_foundation/av_foundation.h"
#include "sdk/common/base/types.h"

class PlatformSerialQueue;

// The UI-to-core event ring as a camera uses it (event 11). data..data+length are the picture's
// Y, Cb and Cr planes; whoever takes the picture releases it with ActiveCameraReleasePicture once
// done. False: not taken, the camera releases it. Main thread.
class UActiveCameraEvents {
public:
    virtual bool CameraSample(const char* uniqueID, u32 timestamp, const byte* data, u32 length, int width,
                              int height, int pitch, int format) = 0;

protected:
    ~UActiveCameraEvents() = default;
};

// Gives the picture that data..data+length belongs to back to its camera's pool. Any thread.
void ActiveCameraReleasePicture(const byte* data, u32 length);

// One session preset a camera may use, with its picture size.
struct CaptureSessionPreset {
    NSString preset;
    int width, height;
};

// The I420 picture of the pool: width x height in planes of 64-byte pitch behind a planar
// description, tagged with the given pixel format. Null, with a log line, when it cannot be made.
CVPixelBufferRef CameraCreatePixelBuffer(int width, int height, OSType format);

class ActiveCamera final : public AVCaptureVideoDataOutputSampleBufferDelegate,
                     public AVCaptureSessionObserver,
                     public std::enable_shared_from_this<ActiveCamera> {
public:
    ActiveCamera(NSString uniqueID, UActiveCameraEvents* ios_event, PlatformSerialQueue* videoDispatchQueue);
    ~ActiveCamera();
    ActiveCamera(const ActiveCamera&) = delete;
    ActiveCamera& operator=(const ActiveCamera&) = delete;

    // Video queue. true when running or already running.
    bool start();
    void stop();

    PlatformSerialQueue* queue() const { return videoDispatchQueue; }
    // The owner goes: pictures still coming are given back to the pool. Main queue.
    void forgetEvents() { ios_event = nullptr; }

    // Main queue.
    unsigned cameraDisplayOrientation() const { return 0; }
    // Takes the display's rotation for the next start; true when it changed.
    bool updateRotation();
    void requestFullIntra() { fullIntraRequest++; }
    void blankOutVideo(bool on) { blankOut = on; }
    void changePreviewCoder(int coder) { previewCoder = coder; }
    void changeWebcamCoder(int coder) { webcamCoder = coder; }
    // The request of the delegate, read by the next start.
    void setRequest(const NSString& context, int preferredWidth, int preferredHeight, bool hdVideo);

    void captureOutputDidOutputSampleBuffer(AVCaptureOutput* output, CMSampleBufferRef sampleBuffer,
                                            AVCaptureConnection* connection) override;
    void captureOutputDidDropSampleBuffer(AVCaptureOutput* output, CMSampleBufferRef sampleBuffer,
                                          AVCaptureConnection* connection) override;
    void observeValueForKeyPath(const NSString& keyPath, bool newValue) override;
    void sessionRuntimeError(const NSError& error) override;
    void sessionWasInterrupted() override;
    void sessionInterruptionEnded() override;

    const NSString uniqueID;
    bool startFlag = false;  // main thread: the delegate wants it running
    int previewCoder = 2;
    int webcamCoder = 1;
    std::atomic<unsigned> fullIntraRequest{0};
    std::atomic<bool> blankOut{false};
    const std::vector<CaptureSessionPreset> captureSessionPresets;

private:
    void onWebcamSample(CVPixelBufferRef picture, u32 timestamp);
    // The next pool entry for a picture of that kind, null when none can be had.
    CVPixelBufferRef PoolPicture(int width, int height, OSType format);
    void Fill(CVPixelBufferRef camera, CVPixelBufferRef picture, int width, int height, unsigned rotation);
    void videoAddObservers();
    void videoRemoveObservers();

    UActiveCameraEvents* ios_event;
    PlatformSerialQueue* const videoDispatchQueue;

    std::mutex requestLock;  // the request, written on the main queue, read by start
    NSString context;
    int preferredWidth = 0, preferredHeight = 0;
    bool hdVideo = false;
    unsigned nextRotation = 0;

    // Video queue.
    std::shared_ptr<AVCaptureSession> session;
    std::shared_ptr<AVCaptureDeviceInput> deviceInput;
    std::shared_ptr<AVCaptureVideoDataOutput> dataOutput;
    bool observing = false;

    // Main queue (the frames).
    std::atomic<unsigned> rotation{0};
    i64 presentationTimestamp = 0;
    u32 rtpTimestamp = 0;
    std::vector<CVPixelBufferRef> processBuffers;
    unsigned processUsedPos = 0;
};
