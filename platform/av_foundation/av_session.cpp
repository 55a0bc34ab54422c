// Capture sessions, inputs and outputs, and the frames a running session streams.
#include <algorithm>
#include <chrono>

#include "platform/av_foundation/simulated_camera.h"
#include "platform/av_marks/av_marks.h"
#include "platform/main_queue/main_queue.h"

const CFStringRef kCMSampleBufferAttachmentKey_DroppedFrameReason = "DroppedFrameReason";
const CFStringRef kCMSampleBufferDroppedFrameReason_FrameWasLate = "FrameWasLate";

CFTypeRef CMGetAttachment(CMSampleBufferRef, CFStringRef, CVAttachmentMode* mode)
{
    // The simulated cameras never drop a frame.
    if (mode) *mode = kCVAttachmentMode_ShouldPropagate;
    return nullptr;
}

namespace {

std::shared_ptr<SimulatedCamera> CameraOf(const std::shared_ptr<AVCaptureInput>& input)
{
    auto* device = dynamic_cast<AVCaptureDeviceInput*>(input.get());
    return device && device->device() ? device->device()->camera : nullptr;
}

std::shared_ptr<AVCaptureVideoDataOutput::State> OutputOf(const std::shared_ptr<AVCaptureOutput>& output)
{
    auto* video = dynamic_cast<AVCaptureVideoDataOutput*>(output.get());
    return video ? video->state : nullptr;
}

const std::vector<OSType> defaultPixelFormats = {kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange,
                                                 kCVPixelFormatType_420YpCbCr8BiPlanarFullRange,
                                                 kCVPixelFormatType_32BGRA};

// The camera and output of a session, null when it lacks either.
std::pair<std::shared_ptr<SimulatedCamera>, std::shared_ptr<AVCaptureVideoDataOutput::State>>
Stream(AVCaptureSession::State& s)
{
    std::shared_ptr<SimulatedCamera> camera;
    std::shared_ptr<AVCaptureVideoDataOutput::State> output;
    for (const auto& i : s.inputs)
        if (!camera) camera = CameraOf(i);
    for (const auto& o : s.outputs)
        if (!output) output = OutputOf(o);
    if (!camera || !output) return {};
    return {camera, output};
}

void Notify(AVCaptureSession::State* s, const std::shared_ptr<AVCaptureSession::State>& keep,
            std::function<void(AVCaptureSessionObserver*)> call)
{
    PlatformMainQueueAsync([keep, s, call] {
        std::vector<AVCaptureSessionObserver*> observers;
        {
            std::lock_guard<std::mutex> hold(s->lock);
            observers.assign(s->observers.begin(), s->observers.end());
        }
        for (AVCaptureSessionObserver* o : observers) {
            {
                std::lock_guard<std::mutex> hold(s->lock);
                if (!s->observers.count(o)) continue;
            }
            call(o);
        }
    });
}

}  // namespace

bool SimulatedCamera::Deliver(const std::shared_ptr<AVCaptureVideoDataOutput::State>& output, bool paced)
{
    int width, height;
    OSType format;
    unsigned n;
    int64_t pts;
    CMTime duration = FrameDuration();
    CMFormatDescriptionRef description;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!connected || !activeFormat) return false;
        description = activeFormat->formatDescription();
        CFRetain(description);
        CMVideoDimensions d = CMVideoFormatDescriptionGetDimensions(description);
        std::lock_guard<std::mutex> holdOutput(output->lock);
        if (!output->delegate) {
            CFRelease(description);
            return false;
        }
        width = output->width ? output->width : d.width;
        height = output->height ? output->height : d.height;
        format = output->pixelFormat ? output->pixelFormat
                                     : (model.pixelFormats.empty() ? kCVPixelFormatType_32BGRA : model.pixelFormats[0]);
        n = frames++;
        // Nanoseconds: the steady clock when paced, else one duration after the frame before.
        if (paced)
            pts = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
        else
            pts = n == 0 ? 1000000000 : lastPts + duration.value * 1000000000 / duration.timescale;
        lastPts = pts;
    }
    CVPixelBufferRef picture = SimulatedCameraPicture(width, height, format, n, AvMarkAt(pts));
    CMSampleBufferRef sample = nullptr;
    if (picture) {
        CMSampleTimingInfo timing{duration, CMTimeMake(pts, 1000000000), kCMTimeInvalid};
        CMSampleBufferCreateForImageBuffer(kCFAllocatorDefault, picture, true, nullptr, nullptr, description, &timing,
                                           &sample);
        CVPixelBufferRelease(picture);
    }
    CFRelease(description);
    if (!sample) return false;
    dispatch_queue_t queue;
    {
        std::lock_guard<std::mutex> hold(output->lock);
        queue = output->queue;
    }
    if (!queue) queue = dispatch_get_main_queue();
    queue([output, sample] {
        AVCaptureVideoDataOutputSampleBufferDelegate* delegate;
        AVCaptureVideoDataOutput* out;
        {
            std::lock_guard<std::mutex> hold(output->lock);
            delegate = output->delegate;
            out = output->output;
        }
        if (delegate) delegate->captureOutputDidOutputSampleBuffer(out, sample, nullptr);
        CFRelease(sample);
    });
    return true;
}

int SimulatedCamerasStep()
{
    int delivered = 0;
    for (const auto& camera : SimulatedCameras()) {
        std::shared_ptr<AVCaptureVideoDataOutput::State> output;
        std::shared_ptr<AVCaptureSession::State> session;
        {
            std::lock_guard<std::mutex> hold(camera->lock);
            session = camera->session.lock();
        }
        if (!session) continue;
        {
            std::lock_guard<std::mutex> hold(session->lock);
            output = Stream(*session).second;
        }
        if (output && camera->Deliver(output, false)) delivered++;
    }
    return delivered;
}

void SimulatedCameraEndStream(const std::shared_ptr<SimulatedCamera>& camera)
{
    std::shared_ptr<AVCaptureSession::State> s;
    {
        std::lock_guard<std::mutex> hold(camera->lock);
        s = camera->session.lock();
        camera->session.reset();
    }
    if (!s) return;
    s->stopPacer = true;
    Notify(s.get(), s, [](AVCaptureSessionObserver* o) {
        o->sessionRuntimeError({-11819, "The device was disconnected"});
    });
}

AVCaptureVideoDataOutput::AVCaptureVideoDataOutput() : state(std::make_shared<State>())
{
    state->output = this;
}

AVCaptureVideoDataOutput::~AVCaptureVideoDataOutput()
{
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->delegate = nullptr;
        state->output = nullptr;
    }
    CFRelease(settings);
    for (CFTypeRef n : numbers) CFRelease(n);
}

std::vector<OSType> AVCaptureVideoDataOutput::availableVideoCVPixelFormatTypes() const
{
    std::lock_guard<std::mutex> hold(state->lock);
    return state->camera ? state->camera->model.pixelFormats : defaultPixelFormats;
}

void AVCaptureVideoDataOutput::setVideoSettings(CFDictionaryRef dict)
{
    int32_t width = 0, height = 0, format = 0;
    CFNumberGetValue((CFNumberRef)CFDictionaryGetValue(dict, kCVPixelBufferWidthKey), kCFNumberSInt32Type, &width);
    CFNumberGetValue((CFNumberRef)CFDictionaryGetValue(dict, kCVPixelBufferHeightKey), kCFNumberSInt32Type, &height);
    CFNumberGetValue((CFNumberRef)CFDictionaryGetValue(dict, kCVPixelBufferPixelFormatTypeKey), kCFNumberSInt32Type,
                     &format);
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->width = width > 0 ? width : 0;
        state->height = height > 0 ? height : 0;
        state->pixelFormat = (OSType)format;
    }
    // What is in force, with the format the frames will have.
    OSType inForce = (OSType)format;
    if (!inForce) {
        std::vector<OSType> offered = availableVideoCVPixelFormatTypes();
        inForce = offered.empty() ? 0 : offered[0];
    }
    CFNumberRef w = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &width);
    CFNumberRef h = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &height);
    CFNumberRef f = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &inForce);
    const void* keys[] = {kCVPixelBufferWidthKey, kCVPixelBufferHeightKey, kCVPixelBufferPixelFormatTypeKey};
    const void* values[] = {w, h, f};
    CFRelease(settings);
    for (CFTypeRef n : numbers) CFRelease(n);
    settings = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 3, nullptr, nullptr);
    numbers.assign({w, h, f});
}

void AVCaptureVideoDataOutput::setSampleBufferDelegate(AVCaptureVideoDataOutputSampleBufferDelegate* delegate,
                                                       dispatch_queue_t queue)
{
    std::lock_guard<std::mutex> hold(state->lock);
    state->delegate = delegate;
    state->queue = delegate ? std::move(queue) : nullptr;
}

std::shared_ptr<AVCaptureDeviceInput> AVCaptureDeviceInput::deviceInputWithDevice(std::shared_ptr<AVCaptureDevice> device,
                                                                                  NSError* error)
{
    if (!device || !device->isConnected() || device->camera->model.inputFails) {
        if (error) *error = {-11814, "Cannot use " + (device ? device->localizedName() : std::string("no device"))};
        return nullptr;
    }
    return std::make_shared<AVCaptureDeviceInput>(std::move(device));
}

AVCaptureSession::AVCaptureSession() : state(std::make_shared<State>()) {}

AVCaptureSession::~AVCaptureSession()
{
    stopRunning();
}

bool AVCaptureSession::canSetSessionPreset(const NSString& preset) const
{
    std::lock_guard<std::mutex> hold(state->lock);
    for (const auto& i : state->inputs)
        if (auto camera = CameraOf(i))
            return std::count(camera->model.presets.begin(), camera->model.presets.end(), preset) > 0;
    // Without an input: the presets a built-in camera knows.
    return preset == AVCaptureSessionPreset352x288 || preset == AVCaptureSessionPreset640x480 ||
           preset == AVCaptureSessionPreset1280x720;
}

void AVCaptureSession::setSessionPreset(const NSString& preset)
{
    std::lock_guard<std::mutex> hold(state->lock);
    state->preset = preset;
}

const NSString& AVCaptureSession::sessionPreset() const
{
    return state->preset;
}

void AVCaptureSession::beginConfiguration() {}

void AVCaptureSession::commitConfiguration() {}

bool AVCaptureSession::canAddInput(const std::shared_ptr<AVCaptureInput>& input) const
{
    auto camera = CameraOf(input);
    if (!camera) return false;
    std::lock_guard<std::mutex> hold(camera->lock);
    auto holder = camera->session.lock();
    return camera->connected && (!holder || holder == state);
}

void AVCaptureSession::addInput(std::shared_ptr<AVCaptureInput> input)
{
    std::lock_guard<std::mutex> hold(state->lock);
    state->inputs.push_back(std::move(input));
    auto camera = CameraOf(state->inputs.back());
    for (const auto& o : state->outputs)
        if (auto out = OutputOf(o)) {
            std::lock_guard<std::mutex> holdOutput(out->lock);
            out->camera = camera;
        }
}

void AVCaptureSession::removeInput(const std::shared_ptr<AVCaptureInput>& input)
{
    std::lock_guard<std::mutex> hold(state->lock);
    state->inputs.erase(std::remove(state->inputs.begin(), state->inputs.end(), input), state->inputs.end());
}

void AVCaptureSession::addOutput(std::shared_ptr<AVCaptureOutput> output)
{
    std::lock_guard<std::mutex> hold(state->lock);
    state->outputs.push_back(std::move(output));
    if (auto out = OutputOf(state->outputs.back())) {
        std::shared_ptr<SimulatedCamera> camera;
        for (const auto& i : state->inputs)
            if (!camera) camera = CameraOf(i);
        std::lock_guard<std::mutex> holdOutput(out->lock);
        out->camera = camera;
    }
}

void AVCaptureSession::removeOutput(const std::shared_ptr<AVCaptureOutput>& output)
{
    std::lock_guard<std::mutex> hold(state->lock);
    state->outputs.erase(std::remove(state->outputs.begin(), state->outputs.end(), output), state->outputs.end());
}

void AVCaptureSession::startRunning()
{
    std::shared_ptr<SimulatedCamera> camera;
    {
        std::lock_guard<std::mutex> hold(state->lock);
        if (state->running) return;
        state->running = true;
        camera = Stream(*state).first;
    }
    if (camera) {
        std::lock_guard<std::mutex> hold(camera->lock);
        if (camera->connected && camera->session.expired()) camera->session = state;
        else camera = nullptr;
    }
    Notify(state.get(), state, [](AVCaptureSessionObserver* o) { o->observeValueForKeyPath("running", true); });
    if (!camera || !SimulatedCamerasPaced()) return;
    state->stopPacer = false;
    State* s = state.get();
    state->pacer = std::thread([s, camera] {
        auto next = std::chrono::steady_clock::now();
        while (!s->stopPacer) {
            CMTime d = camera->FrameDuration();
            next += std::chrono::nanoseconds(d.value * 1000000000 / d.timescale);
            std::this_thread::sleep_until(next);
            if (s->stopPacer) break;
            std::shared_ptr<AVCaptureVideoDataOutput::State> output;
            {
                std::lock_guard<std::mutex> hold(s->lock);
                output = Stream(*s).second;
            }
            if (output) camera->Deliver(output, true);
        }
    });
}

void AVCaptureSession::stopRunning()
{
    std::shared_ptr<SimulatedCamera> camera;
    {
        std::lock_guard<std::mutex> hold(state->lock);
        if (!state->running) return;
        state->running = false;
        state->stopPacer = true;
        for (const auto& i : state->inputs)
            if (!camera) camera = CameraOf(i);
    }
    // Sleeps of the pacer are one frame duration at most.
    if (state->pacer.joinable()) state->pacer.join();
    for (const auto& c : SimulatedCameras()) {
        std::lock_guard<std::mutex> hold(c->lock);
        if (c->session.lock() == state) c->session.reset();
    }
    Notify(state.get(), state, [](AVCaptureSessionObserver* o) { o->observeValueForKeyPath("running", false); });
}

bool AVCaptureSession::isRunning() const
{
    std::lock_guard<std::mutex> hold(state->lock);
    return state->running;
}

void AVCaptureSession::addObserver(AVCaptureSessionObserver* observer)
{
    std::lock_guard<std::mutex> hold(state->lock);
    state->observers.insert(observer);
}

void AVCaptureSession::removeObserver(AVCaptureSessionObserver* observer)
{
    std::lock_guard<std::mutex> hold(state->lock);
    state->observers.erase(observer);
}
