#include "video/camera/active_camera.h"

#include <cstdlib>
#include <cstring>

#include <libyuv.h>

#include "media_io/video_format.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"
#include "platform/serial_queue/serial_queue.h"
#include "video/camera/camera_convert.h"
#include "video/camera/capture_choices.h"
#include "video/camera/pixel_format_names.h"

namespace {

constexpr size_t headerBytes = 64;
constexpr size_t trailerBytes = 16;

// Formats whose pictures get the three-plane layout.
bool ThreePlanes(OSType f)
{
    switch (f) {
    case kCVPixelFormatType_420YpCbCr8PlanarFullRange:
    case kCVPixelFormatType_420YpCbCr8Planar:
    case kCVPixelFormatType_420YpCbCr8BiPlanarFullRange:
    case kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange:
    case kCVPixelFormatType_422YpCbCr8_yuvs:
    case kCVPixelFormatType_422YpCbCr8:
    case kCVPixelFormatType_32BGRA:
    case kCVPixelFormatType_32RGBA:
    case kCVPixelFormatType_32ARGB:
    case kCVPixelFormatType_32ABGR:
        return true;
    default:
        return false;
    }
}

void PutBigEndian(byte* p, u32 v)
{
    p[0] = (byte)(v >> 24), p[1] = (byte)(v >> 16), p[2] = (byte)(v >> 8), p[3] = (byte)v;
}

void FreeBlock(void* block, const void*, size_t, size_t, const void**)
{
    std::free(block);
}

byte* Plane(CVPixelBufferRef b, size_t i)
{
    return (byte*)CVPixelBufferGetBaseAddressOfPlane(b, i);
}

int Pitch(CVPixelBufferRef b, size_t i)
{
    return (int)CVPixelBufferGetBytesPerRowOfPlane(b, i);
}

int Number(CFDictionaryRef d, CFStringRef key)
{
    int32_t v = 0;
    CFNumberGetValue((CFNumberRef)CFDictionaryGetValue(d, key), kCFNumberSInt32Type, &v);
    return v;
}

}  // namespace

CVPixelBufferRef CameraCreatePixelBuffer(int width, int height, OSType format)
{
    const size_t pitch = ((size_t)width + 63) & ~size_t(63), chromaPitch = pitch / 2;
    const size_t chromaRows = ((size_t)height + 1) / 2;
    const bool three = ThreePlanes(format);
    const size_t planes = three ? pitch * height + 2 * chromaPitch * chromaRows : pitch * height;
    const size_t dataSize = headerBytes + planes + trailerBytes;
    void* block = std::malloc(dataSize + 64);
    if (!block) {
        PlatformLog("CVPixelBufferCreateWithPlanarBytes %d", (int)kCVReturnInvalidArgument);
        return nullptr;
    }
    byte* start = (byte*)(((uintptr_t)block + 63) & ~uintptr_t(63));
    const size_t offsets[3] = {headerBytes, headerBytes + pitch * height,
                               headerBytes + pitch * height + chromaPitch * chromaRows};
    const size_t pitches[3] = {pitch, chromaPitch, chromaPitch};
    // The planar description CoreVideo reads at the base address.
    for (int i = 0; i < 3; i++) {
        PutBigEndian(start + 8 * i, (u32)offsets[i]);
        PutBigEndian(start + 8 * i + 4, (u32)pitches[i]);
    }
    void* bases[3] = {start + offsets[0], start + offsets[1], start + offsets[2]};
    size_t widths[3] = {(size_t)width, ((size_t)width + 1) / 2, ((size_t)width + 1) / 2};
    size_t heights[3] = {(size_t)height, chromaRows, chromaRows};
    size_t rowBytes[3] = {pitch, chromaPitch, chromaPitch};
    CVPixelBufferRef buffer = nullptr;
    CVReturn status = CVPixelBufferCreateWithPlanarBytes(kCFAllocatorDefault, (size_t)width, (size_t)height, format,
                                                         start, dataSize, three ? 3 : 1, bases, widths, heights,
                                                         rowBytes, FreeBlock, block, nullptr, &buffer);
    if (status != noErr) {
        PlatformLog("CVPixelBufferCreateWithPlanarBytes %d", (int)status);
        std::free(block);
        return nullptr;
    }
    CVBufferSetAttachment(buffer, kCVImageBufferColorPrimariesKey, kCVImageBufferColorPrimaries_ITU_R_709_2,
                          kCVAttachmentMode_ShouldPropagate);
    CVBufferSetAttachment(buffer, kCVImageBufferTransferFunctionKey, kCVImageBufferTransferFunction_ITU_R_709_2,
                          kCVAttachmentMode_ShouldPropagate);
    CVBufferSetAttachment(buffer, kCVImageBufferYCbCrMatrixKey, kCVImageBufferYCbCrMatrix_ITU_R_601_4,
                          kCVAttachmentMode_ShouldPropagate);
    return buffer;
}

void ActiveCameraReleasePicture(const byte* data, u32 length)
{
    CVPixelBufferRef picture;
    std::memcpy(&picture, data + length + 8, sizeof picture);
    CVPixelBufferRelease(picture);
}

ActiveCamera::ActiveCamera(NSString id, UActiveCameraEvents* events, PlatformSerialQueue* queue)
    : uniqueID(std::move(id)),
      captureSessionPresets{{AVCaptureSessionPreset352x288, 352, 288},
                            {AVCaptureSessionPreset640x480, 640, 480},
                            {AVCaptureSessionPreset1280x720, 1280, 720}},
      ios_event(events), videoDispatchQueue(queue)
{
}

ActiveCamera::~ActiveCamera()
{
    stop();
    for (CVPixelBufferRef b : processBuffers) CVPixelBufferRelease(b);
}

void ActiveCamera::setRequest(const NSString& c, int width, int height, bool hd)
{
    std::lock_guard<std::mutex> hold(requestLock);
    context = c;
    preferredWidth = width;
    preferredHeight = height;
    hdVideo = hd;
}

bool ActiveCamera::updateRotation()
{
    std::lock_guard<std::mutex> hold(requestLock);
    if (cameraDisplayOrientation() == nextRotation) return false;
    nextRotation = cameraDisplayOrientation();
    return true;
}

bool ActiveCamera::start()
{
    if (deviceInput) return true;
    int wantWidth, wantHeight;
    bool hd;
    {
        std::lock_guard<std::mutex> hold(requestLock);
        rotation = nextRotation;
        wantWidth = preferredWidth, wantHeight = preferredHeight, hd = hdVideo;
    }
    (void)wantHeight;
    const unsigned rot = rotation;
    const bool sideways = CameraSideways(rot);
    session = std::make_shared<AVCaptureSession>();
    session->beginConfiguration();
    const int wanted = CameraWantedWidth(wantWidth, hd, rot);

    // The device and its input first: the presets a session allows depend on its input.
    std::shared_ptr<AVCaptureDevice> device = AVCaptureDevice::deviceWithUniqueID(uniqueID);
    NSError error;
    std::shared_ptr<AVCaptureDeviceInput> input = AVCaptureDeviceInput::deviceInputWithDevice(device, &error);
    if (!input) {
        PlatformLog("Could not create video device input: %s", error.localizedDescription.c_str());
        session->commitConfiguration();
        return false;
    }
    if (!session->canAddInput(input)) {
        PlatformLog("Could not add video device input to the session");
        session->removeInput(input);
        session->commitConfiguration();
        return false;
    }
    session->addInput(input);

    std::vector<int> presetDims;
    std::vector<int> usable;
    for (int i = 0; i < (int)captureSessionPresets.size(); i++)
        if (session->canSetSessionPreset(captureSessionPresets[i].preset)) {
            usable.push_back(i);
            presetDims.push_back(sideways ? captureSessionPresets[i].height : captureSessionPresets[i].width);
        }
    int pick = CameraClosest(presetDims, wanted);
    if (pick < 0) {
        PlatformLog("Capture session %s has no usable preset", uniqueID.c_str());
        session->removeInput(input);
        session->commitConfiguration();
        return false;
    }
    const CaptureSessionPreset& preset = captureSessionPresets[usable[pick]];
    session->setSessionPreset(preset.preset);
    PlatformLog("CaptureSessionPreset %d %d %d %d %dx%d", (int)rot, wantWidth, wanted, presetDims[pick], preset.width,
                preset.height);

    const int formatWanted = wantWidth ? wanted : presetDims[pick];
    std::vector<std::shared_ptr<AVCaptureDeviceFormat>> videoFormats;
    std::vector<int> formatDims;
    int formatIndex = 0;
    for (const auto& f : device->formats()) {
        int index = formatIndex++;
        if (f->mediaType() != AVMediaTypeVideo) continue;
        CMVideoDimensions d = CMVideoFormatDescriptionGetDimensions(f->formatDescription());
        videoFormats.push_back(f);
        formatDims.push_back(sideways ? d.height : d.width);
        int chosenSoFar = CameraClosest(formatDims, formatWanted);
        std::string rates;
        for (const AVFrameRateRange& r : f->videoSupportedFrameRateRanges())
            rates += " " + std::to_string((int)(r.minFrameRate + 0.5)) + "-" + std::to_string((int)(r.maxFrameRate + 0.5));
        PlatformLog("SupportedPreviewSizes[%d] %dx%d %d%s", index, d.width, d.height, chosenSoFar, rates.c_str());
    }
    int formatPick = CameraClosest(formatDims, formatWanted);
    if (formatPick < 0) {
        PlatformLog("Capture session %s has no video format", uniqueID.c_str());
        session->removeInput(input);
        session->commitConfiguration();
        return false;
    }
    const std::shared_ptr<AVCaptureDeviceFormat>& format = videoFormats[formatPick];
    deviceInput = input;

    dataOutput = std::make_shared<AVCaptureVideoDataOutput>();
    session->addOutput(dataOutput);
    std::vector<OSType> offered = dataOutput->availableVideoCVPixelFormatTypes();
    for (size_t i = 0; i < offered.size(); i++)
        PlatformLog("SupportedPreviewFormats[%d] %s", (int)i, CameraPixelFormatName(offered[i]));
    OSType pixelFormat = 0;
    for (OSType preferred :
         {kCVPixelFormatType_420YpCbCr8PlanarFullRange, kCVPixelFormatType_420YpCbCr8BiPlanarFullRange,
          kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, kCVPixelFormatType_422YpCbCr8_yuvs,
          kCVPixelFormatType_32BGRA, kCVPixelFormatType_32RGBA, kCVPixelFormatType_32ABGR}) {
        for (OSType o : offered)
            if (o == preferred) pixelFormat = o;
        if (pixelFormat) break;
    }
    CMVideoDimensions size = CMVideoFormatDescriptionGetDimensions(format->formatDescription());
    {
        int32_t w = size.width, h = size.height, f = (int32_t)pixelFormat;
        CFNumberRef numbers[3] = {CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &w),
                                  CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &h),
                                  CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &f)};
        const void* keys[] = {kCVPixelBufferWidthKey, kCVPixelBufferHeightKey, kCVPixelBufferPixelFormatTypeKey};
        const void* values[] = {numbers[0], numbers[1], numbers[2]};
        CFDictionaryRef settings =
            CFDictionaryCreate(kCFAllocatorDefault, keys, values, pixelFormat ? 3 : 2, nullptr, nullptr);
        dataOutput->setVideoSettings(settings);
        CFRelease(settings);
        for (CFNumberRef n : numbers) CFRelease(n);
    }
    dataOutput->setSampleBufferDelegate(this, dispatch_get_main_queue());

    std::vector<CameraRateRange> ranges;
    int rangeIndex = 0;
    for (const AVFrameRateRange& r : format->videoSupportedFrameRateRanges()) {
        ranges.push_back({r.minFrameDuration, r.maxFrameDuration});
        PlatformLog("SupportedPreviewFrameRates[%d] %d/%ld-%d/%ld", rangeIndex++, (int)r.maxFrameDuration.timescale,
                    (long)r.maxFrameDuration.value, (int)r.minFrameDuration.timescale, (long)r.minFrameDuration.value);
    }
    CameraDurationChoice rate = CameraChooseFrameDuration(ranges);
    if (rate.chosen && device->lockForConfiguration(&error)) {
        device->setActiveFormat(format);
        device->setActiveVideoMinFrameDuration(rate.duration);
        device->setActiveVideoMaxFrameDuration(rate.duration);
        device->unlockForConfiguration();
    }
    session->commitConfiguration();
    CFDictionaryRef inForce = dataOutput->videoSettings();
    PlatformLog("Camera parameters {width=%d, height=%d, frameRate=%d,%d,%d/%ld, image-format=%s, rotation=%d}",
                Number(inForce, kCVPixelBufferWidthKey), Number(inForce, kCVPixelBufferHeightKey), rate.slowIndex,
                rate.fastIndex, (int)rate.duration.timescale, (long)rate.duration.value,
                CameraPixelFormatName((OSType)Number(inForce, kCVPixelBufferPixelFormatTypeKey)), (int)rot);

    // The pool belongs to the main queue: it is emptied there, before any frame of this session.
    std::weak_ptr<ActiveCamera> self = weak_from_this();
    PlatformMainQueueAsync([self] {
        if (auto camera = self.lock()) {
            for (CVPixelBufferRef b : camera->processBuffers) CVPixelBufferRelease(b);
            camera->processBuffers.clear();
            camera->processUsedPos = 0;
        }
    });
    session->startRunning();
    videoAddObservers();
    return true;
}

void ActiveCamera::stop()
{
    if (!deviceInput) return;
    session->beginConfiguration();
    session->removeInput(deviceInput);
    session->removeOutput(dataOutput);
    dataOutput->setSampleBufferDelegate(nullptr, nullptr);
    session->commitConfiguration();
    session->stopRunning();
    videoRemoveObservers();
    deviceInput = nullptr;
    dataOutput = nullptr;
}

void ActiveCamera::videoAddObservers()
{
    session->addObserver(this);
    observing = true;
}

void ActiveCamera::videoRemoveObservers()
{
    if (observing) session->removeObserver(this);
    observing = false;
}

void ActiveCamera::observeValueForKeyPath(const NSString& keyPath, bool newValue)
{
    if (keyPath == "running") PlatformLog("Capture session %s is running: %d", uniqueID.c_str(), (int)newValue);
}

void ActiveCamera::sessionRuntimeError(const NSError& error)
{
    PlatformLog("Capture session runtime error: %s", error.localizedDescription.c_str());
}

void ActiveCamera::sessionWasInterrupted()
{
    PlatformLog("Capture session was interrupted");
}

void ActiveCamera::sessionInterruptionEnded()
{
    PlatformLog("Capture session %s interruption ended", uniqueID.c_str());
}

void ActiveCamera::captureOutputDidDropSampleBuffer(AVCaptureOutput*, CMSampleBufferRef sampleBuffer,
                                                    AVCaptureConnection*)
{
    CFTypeRef reason = CMGetAttachment(sampleBuffer, kCMSampleBufferAttachmentKey_DroppedFrameReason, nullptr);
    PlatformLog("CaptureOutput:didDropSampleBuffer %s", reason ? (const char*)reason : "(null)");
}

CVPixelBufferRef ActiveCamera::PoolPicture(int width, int height, OSType format)
{
    if (processUsedPos >= processBuffers.size()) {
        CVPixelBufferRef fresh = CameraCreatePixelBuffer(width, height, format);
        if (!fresh) return nullptr;
        processBuffers.push_back(fresh);
    }
    size_t at = processUsedPos;
    processUsedPos = processUsedPos > 2 ? 0 : processUsedPos + 1;
    CVPixelBufferRef picture = processBuffers[at];
    if (CVPixelBufferGetPixelFormatType(picture) != format || (int)CVPixelBufferGetWidth(picture) != width ||
        (int)CVPixelBufferGetHeight(picture) != height) {
        CVPixelBufferRef fresh = CameraCreatePixelBuffer(width, height, format);
        if (!fresh) return nullptr;
        CVPixelBufferRelease(picture);
        processBuffers[at] = picture = fresh;
    }
    return picture;
}

void ActiveCamera::Fill(CVPixelBufferRef camera, CVPixelBufferRef picture, int width, int height, unsigned rot)
{
    const OSType cameraFormat = CVPixelBufferGetPixelFormatType(camera);
    const bool three = CVPixelBufferGetPlaneCount(picture) == 3;
    byte *y = Plane(picture, 0), *cb = three ? Plane(picture, 1) : nullptr, *cr = three ? Plane(picture, 2) : nullptr;
    const int pitch = Pitch(picture, 0), chromaPitch = three ? Pitch(picture, 1) : 0;
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    if (blankOut) {
        std::memset(y, 0, (size_t)pitch * height);
        if (three) {
            std::memset(cb, 128, (size_t)chromaPitch * ch);
            std::memset(cr, 128, (size_t)chromaPitch * ch);
        }
        return;
    }
    const int camW = (int)CVPixelBufferGetWidth(camera), camH = (int)CVPixelBufferGetHeight(camera);
    // Packed pictures are not turned: the centre of the camera picture, in its own rows.
    const byte* packed = (const byte*)CVPixelBufferGetBaseAddress(camera);
    const int packedPitch = (int)CVPixelBufferGetBytesPerRow(camera);
    const int top = (camH - height) / 2, left = (camW - width) / 2;
    auto at = [&](int bytesPerPixel, int leftPixel) { return packed + (ptrdiff_t)top * packedPitch + (ptrdiff_t)leftPixel * bytesPerPixel; };
    switch (cameraFormat) {
    case kCVPixelFormatType_420YpCbCr8BiPlanarFullRange:
    case kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange:
        CameraCropRotate(camW, camH, Pitch(camera, 0), Plane(camera, 0), width, height, pitch, y, rot);
        CameraCropRotateSplit((camW + 1) / 2, (camH + 1) / 2, Pitch(camera, 1) / 2, Plane(camera, 1), cw, ch,
                              chromaPitch, cb, cr, rot);
        return;
    case kCVPixelFormatType_420YpCbCr8PlanarFullRange:
    case kCVPixelFormatType_420YpCbCr8Planar:
        CameraCropRotate(camW, camH, Pitch(camera, 0), Plane(camera, 0), width, height, pitch, y, rot);
        CameraCropRotate((camW + 1) / 2, (camH + 1) / 2, Pitch(camera, 1), Plane(camera, 1), cw, ch, chromaPitch, cb, rot);
        CameraCropRotate((camW + 1) / 2, (camH + 1) / 2, Pitch(camera, 2), Plane(camera, 2), cw, ch, chromaPitch, cr, rot);
        return;
    case kCVPixelFormatType_32ARGB:
        CameraConvertRGB32ToI420(y, cb, cr, pitch, at(4, left), packedPitch, width, height);
        return;
    case kCVPixelFormatType_32BGRA:
        libyuv::ARGBToI420(at(4, left), packedPitch, y, pitch, cb, chromaPitch, cr, chromaPitch, width, height);
        return;
    case kCVPixelFormatType_32RGBA:
        CameraConvertRGBAToI420(y, cb, cr, pitch, at(4, left), packedPitch, width, height);
        return;
    case kCVPixelFormatType_32ABGR:
        // A, B, G, R bytes: libyuv's RGBA.
        libyuv::RGBAToI420(at(4, left), packedPitch, y, pitch, cb, chromaPitch, cr, chromaPitch, width, height);
        return;
    case kCVPixelFormatType_422YpCbCr8_yuvs:
        // Whole pixel pairs: an odd left edge would start in the middle of one.
        CameraConvertYUYVToI420(y, cb, cr, pitch, at(2, left & ~1), packedPitch, width, height);
        return;
    case kCVPixelFormatType_422YpCbCr8:
        libyuv::UYVYToI420(at(2, left & ~1), packedPitch, y, pitch, cb, chromaPitch, cr, chromaPitch, width, height);
        return;
    default:
        if (CVPixelBufferIsPlanar(camera)) {
            size_t planes = CVPixelBufferGetPlaneCount(camera);
            byte* targets[3] = {y, cb, cr};
            for (size_t i = 0; i < planes && i < (three ? 3u : 1u); i++)
                CameraCropRotate((int)CVPixelBufferGetWidthOfPlane(camera, i), (int)CVPixelBufferGetHeightOfPlane(camera, i),
                                 Pitch(camera, i), Plane(camera, i), i ? cw : width, i ? ch : height,
                                 i ? chromaPitch : pitch, targets[i], rot);
        } else {
            // A packed format we cannot read: black rather than a misread picture.
            std::memset(y, 16, (size_t)pitch * height);
            if (three) {
                std::memset(cb, 128, (size_t)chromaPitch * ch);
                std::memset(cr, 128, (size_t)chromaPitch * ch);
            }
        }
    }
}

void ActiveCamera::captureOutputDidOutputSampleBuffer(AVCaptureOutput*, CMSampleBufferRef sampleBuffer,
                                                      AVCaptureConnection*)
{
    if (processUsedPos < processBuffers.size() && CFGetRetainCount(processBuffers[processUsedPos]) != 1) {
        PlatformLog("CaptureOutput:no process buffer");
        return;
    }
    CVImageBufferRef camera = CMSampleBufferGetImageBuffer(sampleBuffer);
    if (!camera) return;
    CVPixelBufferLockBaseAddress(camera, kCVPixelBufferLock_ReadOnly);
    const unsigned rot = rotation;
    int prefW, prefH;
    {
        std::lock_guard<std::mutex> hold(requestLock);
        prefW = preferredWidth, prefH = preferredHeight;
    }
    const OSType cameraFormat = CVPixelBufferGetPixelFormatType(camera);
    const bool packed = !CVPixelBufferIsPlanar(camera);
    int width, height;
    // Packed pictures are not turned, so their target stays within the unturned picture.
    CameraTargetSize((int)CVPixelBufferGetWidth(camera), (int)CVPixelBufferGetHeight(camera), prefW, prefH,
                     packed ? 0 : rot, &width, &height);
    const OSType format = cameraFormat == kCVPixelFormatType_420YpCbCr8BiPlanarFullRange ? kCVPixelFormatType_420YpCbCr8PlanarFullRange
                          : cameraFormat == kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange ? kCVPixelFormatType_420YpCbCr8Planar
                                                                                             : cameraFormat;
    CVPixelBufferRef picture = PoolPicture(width, height, format);
    if (!picture) {
        CVPixelBufferUnlockBaseAddress(camera, kCVPixelBufferLock_ReadOnly);
        return;
    }
    CVPixelBufferLockBaseAddress(picture, 0);
    Fill(camera, picture, width, height, packed ? 0 : rot);
    CVPixelBufferUnlockBaseAddress(picture, 0);
    CVPixelBufferUnlockBaseAddress(camera, kCVPixelBufferLock_ReadOnly);
    // This reference is the core's until it releases the picture.
    CVPixelBufferRetain(picture);

    CMTime pts = CMSampleBufferGetPresentationTimeStamp(sampleBuffer);
    rtpTimestamp += CameraTimestampTicks(presentationTimestamp, pts.value, pts.timescale);
    presentationTimestamp = pts.value;
    const u32 timestamp = rtpTimestamp;
    std::weak_ptr<ActiveCamera> self = weak_from_this();
    PlatformMainQueueAsync([self, picture, timestamp] {
        if (auto camera = self.lock()) camera->onWebcamSample(picture, timestamp);
        else CVPixelBufferRelease(picture);
    });
}

void ActiveCamera::onWebcamSample(CVPixelBufferRef picture, u32 timestamp)
{
    CVPixelBufferLockBaseAddress(picture, kCVPixelBufferLock_ReadOnly);
    byte* y = Plane(picture, 0);
    const u32 length =
        (u32)(CVPixelBufferGetDataSize(picture) - (size_t)(y - (byte*)CVPixelBufferGetBaseAddress(picture)) - trailerBytes);
    ActiveCamera* self = this;
    std::memcpy(y + length, &self, sizeof self);
    std::memcpy(y + length + 8, &picture, sizeof picture);
    const int pitch = Pitch(picture, 0);
    CVPixelBufferUnlockBaseAddress(picture, kCVPixelBufferLock_ReadOnly);
    if (!ios_event || !ios_event->CameraSample(uniqueID.c_str(), timestamp, y, length, (int)CVPixelBufferGetWidth(picture),
                                               (int)CVPixelBufferGetHeight(picture), pitch, VIDEO_FORMAT_I420))
        CVPixelBufferRelease(picture);
}
