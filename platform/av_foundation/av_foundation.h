#pragma once
// Stand-in for the parts of AVFoundation that camera capture calls: capture devices with their
// formats and frame-rate ranges, sessions with presets, device inputs and video data outputs
// whose sample-buffer delegate gets the frames on a queue it names. Pixel buffers, sample
// buffers and times are the CoreVideo/CoreMedia-shaped ones of platform/video_toolbox.
//
// The cameras are simulated (av_foundation_testing.h): each delivers the moving pattern of
// platform/camera_pattern, frame n carrying counter n, at its active frame duration.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/video_toolbox/video_toolbox.h"

typedef std::string NSString;
struct NSError {
    long code = 0;
    NSString localizedDescription;
};

// A dispatch queue: runs the blocks given to it, later and in order.
typedef std::function<void(std::function<void()>)> dispatch_queue_t;
dispatch_queue_t dispatch_get_main_queue();

extern const NSString AVMediaTypeVideo;
extern const NSString AVMediaTypeAudio;
extern const NSString AVCaptureSessionPreset352x288;
extern const NSString AVCaptureSessionPreset640x480;
extern const NSString AVCaptureSessionPreset1280x720;
extern const NSString AVCaptureSessionPreset1920x1080;

enum AVCaptureDevicePosition { AVCaptureDevicePositionUnspecified = 0, AVCaptureDevicePositionBack = 1,
                               AVCaptureDevicePositionFront = 2 };
enum AVAuthorizationStatus { AVAuthorizationStatusNotDetermined = 0, AVAuthorizationStatusRestricted = 1,
                             AVAuthorizationStatusDenied = 2, AVAuthorizationStatusAuthorized = 3 };

struct AVFrameRateRange {
    double minFrameRate;
    double maxFrameRate;
    CMTime minFrameDuration;  // 1 / maxFrameRate
    CMTime maxFrameDuration;  // 1 / minFrameRate
};

class AVCaptureDeviceFormat {
public:
    AVCaptureDeviceFormat(NSString mediaType, int32_t width, int32_t height, std::vector<AVFrameRateRange> ranges);
    ~AVCaptureDeviceFormat();
    AVCaptureDeviceFormat(const AVCaptureDeviceFormat&) = delete;
    AVCaptureDeviceFormat& operator=(const AVCaptureDeviceFormat&) = delete;
    const NSString& mediaType() const { return type; }
    CMFormatDescriptionRef formatDescription() const { return description; }
    const std::vector<AVFrameRateRange>& videoSupportedFrameRateRanges() const { return ranges; }

private:
    NSString type;
    CMFormatDescriptionRef description = nullptr;
    std::vector<AVFrameRateRange> ranges;
};

struct SimulatedCamera;

class AVCaptureDevice {
public:
    // The connected devices of the media type, in the order they were connected.
    static std::vector<std::shared_ptr<AVCaptureDevice>> devicesWithMediaType(const NSString& mediaType);
    // Null when no device of that identifier is connected.
    static std::shared_ptr<AVCaptureDevice> deviceWithUniqueID(const NSString& uniqueID);
    // The platform offers authorisation statuses (platform/capture_access).
    static bool respondsToAuthorizationStatusForMediaType();
    static AVAuthorizationStatus authorizationStatusForMediaType(const NSString& mediaType);

    const NSString& uniqueID() const;
    const NSString& localizedName() const;
    AVCaptureDevicePosition position() const;
    bool hasMediaType(const NSString& mediaType) const;
    bool isConnected() const;
    const std::vector<std::shared_ptr<AVCaptureDeviceFormat>>& formats() const;

    bool lockForConfiguration(NSError* error);
    void unlockForConfiguration();
    // Only while locked.
    void setActiveFormat(std::shared_ptr<AVCaptureDeviceFormat> format);
    void setActiveVideoMinFrameDuration(CMTime duration);
    void setActiveVideoMaxFrameDuration(CMTime duration);
    std::shared_ptr<AVCaptureDeviceFormat> activeFormat() const;
    CMTime activeVideoMinFrameDuration() const;
    CMTime activeVideoMaxFrameDuration() const;

    explicit AVCaptureDevice(std::shared_ptr<SimulatedCamera> camera);
    const std::shared_ptr<SimulatedCamera> camera;
};

class AVCaptureInput {
public:
    virtual ~AVCaptureInput() = default;
};

class AVCaptureDeviceInput : public AVCaptureInput {
public:
    // Null with the error filled in when the device is gone or already used by a session.
    static std::shared_ptr<AVCaptureDeviceInput> deviceInputWithDevice(std::shared_ptr<AVCaptureDevice> device,
                                                                       NSError* error);
    const std::shared_ptr<AVCaptureDevice>& device() const { return dev; }
    explicit AVCaptureDeviceInput(std::shared_ptr<AVCaptureDevice> device) : dev(std::move(device)) {}

private:
    std::shared_ptr<AVCaptureDevice> dev;
};

class AVCaptureOutput {
public:
    virtual ~AVCaptureOutput() = default;
};
class AVCaptureConnection;

class AVCaptureVideoDataOutputSampleBufferDelegate {
public:
    // The sample buffer is valid during the call; retain what is kept.
    virtual void captureOutputDidOutputSampleBuffer(AVCaptureOutput* output, CMSampleBufferRef sampleBuffer,
                                                    AVCaptureConnection* connection) = 0;
    virtual void captureOutputDidDropSampleBuffer(AVCaptureOutput* output, CMSampleBufferRef sampleBuffer,
                                                  AVCaptureConnection* connection) = 0;

protected:
    ~AVCaptureVideoDataOutputSampleBufferDelegate() = default;
};

// The attachment of a dropped sample that says why (a constant string).
extern const CFStringRef kCMSampleBufferAttachmentKey_DroppedFrameReason;
extern const CFStringRef kCMSampleBufferDroppedFrameReason_FrameWasLate;
CFTypeRef CMGetAttachment(CMSampleBufferRef buffer, CFStringRef key, CVAttachmentMode* mode);

class AVCaptureVideoDataOutput : public AVCaptureOutput {
public:
    AVCaptureVideoDataOutput();
    ~AVCaptureVideoDataOutput() override;
    // The pixel formats of the device of the session the output was added to (a fixed list
    // before that).
    std::vector<OSType> availableVideoCVPixelFormatTypes() const;
    // Reads kCVPixelBufferWidthKey, kCVPixelBufferHeightKey and kCVPixelBufferPixelFormatTypeKey.
    void setVideoSettings(CFDictionaryRef settings);
    // The settings in force; the output owns the dictionary.
    CFDictionaryRef videoSettings() const { return settings; }
    // Null delegate: no more frames.
    void setSampleBufferDelegate(AVCaptureVideoDataOutputSampleBufferDelegate* delegate, dispatch_queue_t queue);

    struct State;
    const std::shared_ptr<State> state;

private:
    CFDictionaryRef settings = nullptr;
    std::vector<CFTypeRef> numbers;  // the dictionary's values
};

// Key-value observation of "running" and the session notifications, delivered on the main queue.
class AVCaptureSessionObserver {
public:
    virtual void observeValueForKeyPath(const NSString& keyPath, bool newValue) = 0;
    virtual void sessionRuntimeError(const NSError& error) = 0;
    virtual void sessionWasInterrupted() = 0;
    virtual void sessionInterruptionEnded() = 0;

protected:
    ~AVCaptureSessionObserver() = default;
};

class AVCaptureSession : public std::enable_shared_from_this<AVCaptureSession> {
public:
    AVCaptureSession();
    ~AVCaptureSession();
    AVCaptureSession(const AVCaptureSession&) = delete;
    AVCaptureSession& operator=(const AVCaptureSession&) = delete;

    bool canSetSessionPreset(const NSString& preset) const;
    void setSessionPreset(const NSString& preset);
    const NSString& sessionPreset() const;
    void beginConfiguration();
    void commitConfiguration();
    bool canAddInput(const std::shared_ptr<AVCaptureInput>& input) const;
    void addInput(std::shared_ptr<AVCaptureInput> input);
    void removeInput(const std::shared_ptr<AVCaptureInput>& input);
    void addOutput(std::shared_ptr<AVCaptureOutput> output);
    void removeOutput(const std::shared_ptr<AVCaptureOutput>& output);
    void startRunning();
    void stopRunning();
    bool isRunning() const;
    void addObserver(AVCaptureSessionObserver* observer);
    void removeObserver(AVCaptureSessionObserver* observer);

    struct State;
    const std::shared_ptr<State> state;
};

// Hot-plug notifications (AVCaptureDeviceWasConnected / WasDisconnected), on the main queue.
class AVCaptureDeviceObserver {
public:
    virtual void deviceWasConnected(const std::shared_ptr<AVCaptureDevice>& device) = 0;
    virtual void deviceWasDisconnected(const std::shared_ptr<AVCaptureDevice>& device) = 0;

protected:
    ~AVCaptureDeviceObserver() = default;
};
void AVCaptureDeviceAddObserver(AVCaptureDeviceObserver* observer);
void AVCaptureDeviceRemoveObserver(AVCaptureDeviceObserver* observer);
