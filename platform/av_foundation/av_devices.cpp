// The connected simulated cameras, their formats, hot-plug and locking.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/av_foundation/simulated_camera.h"
#include "platform/capture_access/capture_access.h"
#include "platform/main_queue/main_queue.h"

const NSString AVMediaTypeVideo = "vide";
const NSString AVMediaTypeAudio = "soun";
const NSString AVCaptureSessionPreset352x288 = "AVCaptureSessionPreset352x288";
const NSString AVCaptureSessionPreset640x480 = "AVCaptureSessionPreset640x480";
const NSString AVCaptureSessionPreset1280x720 = "AVCaptureSessionPreset1280x720";
const NSString AVCaptureSessionPreset1920x1080 = "AVCaptureSessionPreset1920x1080";

dispatch_queue_t dispatch_get_main_queue()
{
    return [](std::function<void()> block) { PlatformMainQueueAsync(std::move(block)); };
}

namespace {

struct Registry {
    std::mutex lock;
    std::vector<std::shared_ptr<SimulatedCamera>> cameras;
    std::set<AVCaptureDeviceObserver*> observers;
    std::function<void(const SimulatedCameraModel&, bool)> usbListener;
    bool paced = true;
    bool started = false;
};

Registry& Devices()
{
    static Registry registry;
    return registry;
}

// Called with the registry locked.
void StartOnce(Registry& r)
{
    if (r.started) return;
    r.started = true;
    r.cameras.push_back(std::make_shared<SimulatedCamera>(SimulatedBuiltInCamera()));
    r.cameras.push_back(std::make_shared<SimulatedCamera>(SimulatedUsbCamera()));
}

CMTime Duration(double rate)
{
    // Whole microseconds for rates like 29.97; 1/rate exactly for whole rates.
    double whole = std::round(rate);
    if (std::fabs(rate - whole) < 1e-9 && whole >= 1) return CMTimeMake(1, (int32_t)whole);
    return CMTimeMake((int64_t)std::llround(1e6 / rate), 1000000);
}

void TellUsbBus(const SimulatedCameraModel& model, bool connected)
{
    if (!model.usb) return;
    std::function<void(const SimulatedCameraModel&, bool)> listener;
    {
        std::lock_guard<std::mutex> hold(Devices().lock);
        listener = Devices().usbListener;
    }
    if (listener) listener(model, connected);
}

void Tell(std::shared_ptr<AVCaptureDevice> device, bool connected)
{
    PlatformMainQueueAsync([device, connected] {
        Registry& r = Devices();
        std::vector<AVCaptureDeviceObserver*> observers;
        {
            std::lock_guard<std::mutex> hold(r.lock);
            observers.assign(r.observers.begin(), r.observers.end());
        }
        for (AVCaptureDeviceObserver* o : observers) {
            {
                // An observer removed by one before it hears nothing more.
                std::lock_guard<std::mutex> hold(r.lock);
                if (!r.observers.count(o)) continue;
            }
            if (connected) o->deviceWasConnected(device);
            else o->deviceWasDisconnected(device);
        }
    });
}

// HUBLIO_VIDEO_CAMERA_RATE=N: every camera runs at N pictures a second only (0 without).
double FixedRate()
{
    const char* setting = std::getenv("HUBLIO_VIDEO_CAMERA_RATE");
    double rate = setting ? std::atof(setting) : 0;
    return rate > 0 ? rate : 0;
}

}  // namespace

SimulatedCameraModel SimulatedBuiltInCamera()
{
    SimulatedCameraModel s;
    s.uniqueID = "0x8020000005ac8514";
    s.name = "FaceTime HD Camera (Built-in)";
    s.position = AVCaptureDevicePositionFront;
    s.presets = {AVCaptureSessionPreset352x288, AVCaptureSessionPreset640x480, AVCaptureSessionPreset1280x720};
    s.formats = {{640, 480, {{1, 30}}}, {1280, 720, {{1, 30}}}, {352, 288, {{1, 30}}}};
    s.pixelFormats = {kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, kCVPixelFormatType_420YpCbCr8BiPlanarFullRange,
                      kCVPixelFormatType_422YpCbCr8, kCVPixelFormatType_422YpCbCr8_yuvs, kCVPixelFormatType_32BGRA};
    return s;
}

SimulatedCameraModel SimulatedUsbCamera()
{
    SimulatedCameraModel s;
    s.usb = SimulatedUsbIdentity{0x046d, 0x0825, 0x14100000};
    s.uniqueID = SimulatedUsbCameraID(*s.usb);
    s.name = "USB Camera";
    s.position = AVCaptureDevicePositionUnspecified;
    s.presets = {AVCaptureSessionPreset352x288, AVCaptureSessionPreset640x480};
    s.formats = {{640, 480, {{15, 30}, {1, 5}}}, {352, 288, {{15, 30}}}, {1280, 720, {{5, 10}}}};
    s.pixelFormats = {kCVPixelFormatType_422YpCbCr8, kCVPixelFormatType_422YpCbCr8_yuvs, kCVPixelFormatType_32BGRA};
    return s;
}

std::string SimulatedUsbCameraID(const SimulatedUsbIdentity& usb)
{
    char id[32];
    snprintf(id, sizeof(id), "0x%llx",
             (unsigned long long)usb.locationId << 32 | (unsigned long long)usb.vendor << 16 | usb.product);
    return id;
}

AVCaptureDeviceFormat::AVCaptureDeviceFormat(NSString mediaType, int32_t width, int32_t height,
                                             std::vector<AVFrameRateRange> r)
    : type(std::move(mediaType)), ranges(std::move(r))
{
    CMVideoFormatDescriptionCreate(kCFAllocatorDefault, 0, width, height, nullptr, &description);
}

AVCaptureDeviceFormat::~AVCaptureDeviceFormat()
{
    CFRelease(description);
}

SimulatedCamera::SimulatedCamera(SimulatedCameraModel s) : model(std::move(s))
{
    int fileWidth = 0, fileHeight = 0;
    SimulatedCameraFileSize(&fileWidth, &fileHeight);
    if (fileWidth) model.formats = {{fileWidth, fileHeight, {{1, 30}}}};
    if (double rate = FixedRate())
        for (SimulatedCameraFormat& f : model.formats) f.rates = {{rate, rate}};
    for (const SimulatedCameraFormat& f : model.formats) {
        std::vector<AVFrameRateRange> ranges;
        for (auto [lo, hi] : f.rates) ranges.push_back({lo, hi, Duration(hi), Duration(lo)});
        formats.push_back(std::make_shared<AVCaptureDeviceFormat>(AVMediaTypeVideo, f.width, f.height, ranges));
    }
    if (!formats.empty()) {
        activeFormat = formats[0];
        if (!formats[0]->videoSupportedFrameRateRanges().empty()) {
            minDuration = formats[0]->videoSupportedFrameRateRanges()[0].minFrameDuration;
            maxDuration = formats[0]->videoSupportedFrameRateRanges()[0].maxFrameDuration;
        }
    }
}

CMTime SimulatedCamera::FrameDuration()
{
    std::lock_guard<std::mutex> hold(lock);
    return minDuration.timescale > 0 && minDuration.value > 0 ? minDuration : CMTimeMake(1, 30);
}

std::vector<std::shared_ptr<SimulatedCamera>> SimulatedCameras()
{
    Registry& r = Devices();
    std::lock_guard<std::mutex> hold(r.lock);
    StartOnce(r);
    return r.cameras;
}

std::vector<SimulatedCameraModel> SimulatedCameraModels()
{
    std::vector<SimulatedCameraModel> models;
    for (const std::shared_ptr<SimulatedCamera>& c : SimulatedCameras()) models.push_back(c->model);
    return models;
}

bool SimulatedCamerasPaced()
{
    Registry& r = Devices();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.paced;
}

void SimulatedCameraConnect(const SimulatedCameraModel& model)
{
    SimulatedCameraDisconnect(model.uniqueID);
    auto camera = std::make_shared<SimulatedCamera>(model);
    {
        Registry& r = Devices();
        std::lock_guard<std::mutex> hold(r.lock);
        r.cameras.push_back(camera);
    }
    TellUsbBus(model, true);
    Tell(AVCaptureDevice::deviceWithUniqueID(model.uniqueID), true);
}

void SimulatedCameraDisconnect(const std::string& uniqueID)
{
    std::shared_ptr<SimulatedCamera> gone;
    {
        Registry& r = Devices();
        std::lock_guard<std::mutex> hold(r.lock);
        StartOnce(r);
        auto it = std::find_if(r.cameras.begin(), r.cameras.end(),
                               [&](const auto& c) { return c->model.uniqueID == uniqueID; });
        if (it == r.cameras.end()) return;
        gone = *it;
        r.cameras.erase(it);
    }
    std::shared_ptr<AVCaptureDevice> device = std::make_shared<AVCaptureDevice>(gone);
    {
        std::lock_guard<std::mutex> hold(gone->lock);
        gone->connected = false;
    }
    SimulatedCameraEndStream(gone);
    TellUsbBus(gone->model, false);
    Tell(device, false);
}

void SimulatedCamerasReset()
{
    for (const auto& c : SimulatedCameras()) SimulatedCameraDisconnect(c->model.uniqueID);
    SimulatedCamerasUseFile("", 0, 0);
    Registry& r = Devices();
    {
        std::lock_guard<std::mutex> hold(r.lock);
        r.cameras.clear();
        r.cameras.push_back(std::make_shared<SimulatedCamera>(SimulatedBuiltInCamera()));
        r.cameras.push_back(std::make_shared<SimulatedCamera>(SimulatedUsbCamera()));
        r.paced = true;
    }
    TellUsbBus(SimulatedUsbCamera(), true);
}

void SimulatedCamerasSetUsbListener(std::function<void(const SimulatedCameraModel& model, bool connected)> listener)
{
    Registry& r = Devices();
    std::lock_guard<std::mutex> hold(r.lock);
    r.usbListener = std::move(listener);
}

void SimulatedCamerasSetPaced(bool paced)
{
    Registry& r = Devices();
    std::lock_guard<std::mutex> hold(r.lock);
    r.paced = paced;
}

unsigned SimulatedCameraFrames(const std::string& uniqueID)
{
    for (const auto& c : SimulatedCameras())
        if (c->model.uniqueID == uniqueID) {
            std::lock_guard<std::mutex> hold(c->lock);
            return c->frames;
        }
    return 0;
}

CMTime SimulatedCameraFrameDuration(const std::string& uniqueID)
{
    for (const auto& c : SimulatedCameras())
        if (c->model.uniqueID == uniqueID) {
            std::lock_guard<std::mutex> hold(c->lock);
            return c->minDuration;
        }
    return kCMTimeInvalid;
}

void AVCaptureDeviceAddObserver(AVCaptureDeviceObserver* observer)
{
    Registry& r = Devices();
    std::lock_guard<std::mutex> hold(r.lock);
    r.observers.insert(observer);
}

void AVCaptureDeviceRemoveObserver(AVCaptureDeviceObserver* observer)
{
    Registry& r = Devices();
    std::lock_guard<std::mutex> hold(r.lock);
    r.observers.erase(observer);
}

AVCaptureDevice::AVCaptureDevice(std::shared_ptr<SimulatedCamera> c) : camera(std::move(c)) {}

std::vector<std::shared_ptr<AVCaptureDevice>> AVCaptureDevice::devicesWithMediaType(const NSString& mediaType)
{
    std::vector<std::shared_ptr<AVCaptureDevice>> devices;
    if (mediaType != AVMediaTypeVideo) return devices;
    for (const auto& c : SimulatedCameras()) devices.push_back(std::make_shared<AVCaptureDevice>(c));
    return devices;
}

std::shared_ptr<AVCaptureDevice> AVCaptureDevice::deviceWithUniqueID(const NSString& uniqueID)
{
    for (const auto& c : SimulatedCameras())
        if (c->model.uniqueID == uniqueID) return std::make_shared<AVCaptureDevice>(c);
    return nullptr;
}

bool AVCaptureDevice::respondsToAuthorizationStatusForMediaType()
{
    return CaptureDeviceOffersAuthorization();
}

AVAuthorizationStatus AVCaptureDevice::authorizationStatusForMediaType(const NSString& mediaType)
{
    CaptureMedia media = mediaType == AVMediaTypeAudio ? CaptureMedia::Audio : CaptureMedia::Video;
    return (AVAuthorizationStatus)CaptureDeviceAuthorizationStatus(media);
}

const NSString& AVCaptureDevice::uniqueID() const
{
    return camera->model.uniqueID;
}

const NSString& AVCaptureDevice::localizedName() const
{
    return camera->model.name;
}

AVCaptureDevicePosition AVCaptureDevice::position() const
{
    return camera->model.position;
}

bool AVCaptureDevice::hasMediaType(const NSString& mediaType) const
{
    return mediaType == AVMediaTypeVideo;
}

bool AVCaptureDevice::isConnected() const
{
    std::lock_guard<std::mutex> hold(camera->lock);
    return camera->connected;
}

const std::vector<std::shared_ptr<AVCaptureDeviceFormat>>& AVCaptureDevice::formats() const
{
    return camera->formats;
}

bool AVCaptureDevice::lockForConfiguration(NSError* error)
{
    std::lock_guard<std::mutex> hold(camera->lock);
    if (!camera->connected || camera->locked) {
        if (error) *error = {-11814, camera->connected ? "The device is locked by another client" : "Device not connected"};
        return false;
    }
    camera->locked = true;
    return true;
}

void AVCaptureDevice::unlockForConfiguration()
{
    std::lock_guard<std::mutex> hold(camera->lock);
    camera->locked = false;
}

void AVCaptureDevice::setActiveFormat(std::shared_ptr<AVCaptureDeviceFormat> format)
{
    std::lock_guard<std::mutex> hold(camera->lock);
    if (camera->locked && format) camera->activeFormat = std::move(format);
}

void AVCaptureDevice::setActiveVideoMinFrameDuration(CMTime duration)
{
    std::lock_guard<std::mutex> hold(camera->lock);
    if (camera->locked) camera->minDuration = duration;
}

void AVCaptureDevice::setActiveVideoMaxFrameDuration(CMTime duration)
{
    std::lock_guard<std::mutex> hold(camera->lock);
    if (camera->locked) camera->maxDuration = duration;
}

std::shared_ptr<AVCaptureDeviceFormat> AVCaptureDevice::activeFormat() const
{
    std::lock_guard<std::mutex> hold(camera->lock);
    return camera->activeFormat;
}

CMTime AVCaptureDevice::activeVideoMinFrameDuration() const
{
    std::lock_guard<std::mutex> hold(camera->lock);
    return camera->minDuration;
}

CMTime AVCaptureDevice::activeVideoMaxFrameDuration() const
{
    std::lock_guard<std::mutex> hold(camera->lock);
    return camera->maxDuration;
}
