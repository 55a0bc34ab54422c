// The delegate's cameras: it reports the capture devices to the core (UI events 6 and 8; the USB
// watch reports hot-plug), keeps one ActiveCamera per camera the core started and starts or stops their
// capture on the video queue; their pictures go to the core as UI event 11. Main thread.
#include <algorithm>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/core/ios_tables.h"
#include "client/ios/ios_async/ios_memory.h"

namespace {

// A camera picture handed to the core without a copy; the core's release gives it back to its
// camera's pool.
class CameraPicture final : public IIosMemory {
public:
    CameraPicture(const byte* data, u32 length) : data(data), length(length) {}
    const byte* Bytes() override { return data; }
    u32 Length() override { return length; }
    void Release() override
    {
        ActiveCameraReleasePicture(data, length);
        delete this;
    }

private:
    const byte* const data;
    const u32 length;
};

}  // namespace

bool PhoneIosDelegate::CameraSample(const char* uniqueID, u32 timestamp, const byte* data, u32 length, int width,
                                    int height, int pitch, int format)
{
    if (!ios_event) return false;
    auto* picture = new CameraPicture(data, length);
    bool posted = ios_event->Enqueue(eventWebcamSample, {IosArg::Text(uniqueID), IosArg::Int((int)timestamp),
                                                         IosArg::Int(0), IosArg::Int((int)length),
                                                         IosArg::Memory(picture), IosArg::Int(width),
                                                         IosArg::Int(height), IosArg::Int(pitch), IosArg::Int(format)});
    // Not posted: the camera takes its picture back.
    if (!posted) delete picture;
    return posted;
}

void PhoneIosDelegate::SetUpWebcams()
{
    hooks.ReportWebcams = [this](bool) { ReportWebcams(nullptr); };
    hooks.configureVideoSessions = [this] { configureVideoSessions(); };
}

void PhoneIosDelegate::formsDetectWebcams(const char* context)
{
    if (!AVCaptureDevice::respondsToAuthorizationStatusForMediaType() ||
        AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo) == AVAuthorizationStatusAuthorized)
        ReportWebcams(context);
    forms_event_webcam_query_result_(context);
}

void PhoneIosDelegate::ReportWebcams(const char* context)
{
    std::vector<std::shared_ptr<AVCaptureDevice>> devices = AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo);
    // Front cameras first.
    for (bool front : {true, false})
        for (const auto& d : devices)
            if ((d->position() == AVCaptureDevicePositionFront) == front)
                forms_event_webcam_added_(d->uniqueID().c_str(), front, 0, context, d->localizedName().c_str());
}

bool PhoneIosDelegate::cameraFacingFront(const char* uniqueID)
{
    std::shared_ptr<AVCaptureDevice> d = AVCaptureDevice::deviceWithUniqueID(uniqueID ? uniqueID : "");
    return d && d->position() == AVCaptureDevicePositionFront;
}

std::shared_ptr<ActiveCamera> PhoneIosDelegate::FindCamera(const char* uniqueID)
{
    auto it = std::find_if(activeCameras.begin(), activeCameras.end(),
                           [&](const std::shared_ptr<ActiveCamera>& c) { return uniqueID && c->uniqueID == uniqueID; });
    return it == activeCameras.end() ? nullptr : *it;
}

void PhoneIosDelegate::formsStartWebcam(const char* id, const char* context, int width, int height, bool hdVideo)
{
    if (!id) return;
    std::shared_ptr<ActiveCamera> camera = FindCamera(id);
    if (!camera) {
        camera = std::make_shared<ActiveCamera>(id, this, videoDispatchQueue.get());
        camera->changePreviewCoder(state.previewCoder);
        camera->changeWebcamCoder(state.webcamCoder);
        activeCameras.push_back(camera);
    }
    camera->setRequest(context ? context : "", width, height, hdVideo);
    camera->startFlag = true;
    state.webcam_active = true;
    configureVideoSessions();
}

void PhoneIosDelegate::formsStopWebcam(const char* id)
{
    std::shared_ptr<ActiveCamera> camera = FindCamera(id);
    if (!camera) return;
    camera->startFlag = false;
    if (std::none_of(activeCameras.begin(), activeCameras.end(),
                     [](const std::shared_ptr<ActiveCamera>& c) { return c->startFlag; }))
        state.webcam_active = false;
    configureVideoSessions();
}

void PhoneIosDelegate::formsWebcamFullIntraRequest(const char* id)
{
    if (std::shared_ptr<ActiveCamera> camera = FindCamera(id)) camera->requestFullIntra();
}

void PhoneIosDelegate::configureVideoSessions()
{
    if (!state.videoPermissionGranted || activeCameras.empty() || !videoDispatchQueue) return;
    for (const std::shared_ptr<ActiveCamera>& camera : activeCameras) {
        camera->updateRotation();
        bool stop = !camera->startFlag || (state.camerasBlanked && cameraFacingFront(camera->uniqueID.c_str()));
        std::shared_ptr<ActiveCamera> keep = camera;
        videoDispatchQueue->Async([keep, stop] {
            if (stop) keep->stop();
            else keep->start();
        });
    }
}

void PhoneIosDelegate::blankCamerasTimeout()
{
    state.camerasBlanked = true;
    configureVideoSessions();
}

void PhoneIosDelegate::StopWebcams()
{
    for (const std::shared_ptr<ActiveCamera>& camera : activeCameras) {
        camera->startFlag = false;
        camera->forgetEvents();
    }
    if (videoDispatchQueue)
        for (const std::shared_ptr<ActiveCamera>& camera : activeCameras) {
            std::shared_ptr<ActiveCamera> keep = camera;
            videoDispatchQueue->Async([keep] { keep->stop(); });
        }
}

void PhoneIosDelegate::forms_event_webcam_added_(const char* uniqueID, bool facingFront, int orientation,
                                                 const char* context, const char* description)
{
    if (ios_event)
        ios_event->Enqueue(eventWebcamAdded, {IosArg::Text(uniqueID), IosArg::Flag(facingFront), IosArg::Int(orientation),
                                              IosArg::Text(context), IosArg::Text(description)});
}

void PhoneIosDelegate::forms_event_webcam_removed_(const char* uniqueID)
{
    if (ios_event) ios_event->Enqueue(eventWebcamRemoved, {IosArg::Text(uniqueID)});
}

void PhoneIosDelegate::forms_event_webcam_query_result_(const char* context)
{
    if (ios_event) ios_event->Enqueue(eventWebcamQueryResult, {IosArg::Text(context)});
}

void PhoneIosDelegate::forms_event_webcam_failed_(const char* uniqueID, const char* context)
{
    if (ios_event) ios_event->Enqueue(eventWebcamFailed, {IosArg::Text(uniqueID), IosArg::Text(context)});
}
