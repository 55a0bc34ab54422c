// VideoIo: the camera list, the reports to the device users, and camera start, stop and restart.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "media_io/media_io_settings.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_dup.h"
#include "video/io/video_io.h"

namespace {

constexpr int kVideoDeviceType = 128;
constexpr int kMaxRestarts = 3;

bool Same(const char* a, const char* b) { return a && b && !strcmp(a, b); }

int Count(const vstd::list<WebcamHelper>& list)
{
    int n = 0;
    for (WebcamHelper* w = list.first; w; w = w->next) n++;
    return n;
}

}  // namespace

WebcamHelper* VideoIo::FindWebcam(IWebcam* webcam) const
{
    for (WebcamHelper* w = webcams.first; w; w = w->next)
        if (webcam && w->webcam == webcam) return w;
    return nullptr;
}

WebcamHelper* VideoIo::FindLocal(const char* id) const
{
    for (WebcamHelper* w = webcams.first; w; w = w->next)
        if (!w->remote && Same(w->Id(), id)) return w;
    return nullptr;
}

WebcamHelper* VideoIo::FindRemote(const char* id) const
{
    for (WebcamHelper* w = webcams.first; w; w = w->next)
        if (w->remote && Same(w->deviceId, id)) return w;
    return nullptr;
}

WebcamHelper* VideoIo::FindDevice(const char* id) const
{
    for (WebcamHelper* w = webcams.first; w; w = w->next)
        if (Same(w->Id(), id)) return w;
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::FindDevice() Not found deviceId=%s (empty=%u)", (void*)this,
                      id ? id : "-", webcams.first == nullptr);
    return nullptr;
}

WebcamHelper* VideoIo::FirstRunning() const
{
    for (WebcamHelper* w = webcams.first; w; w = w->next)
        if (w->Running()) return w;
    return nullptr;
}

void VideoIo::ReportAdded(void* context, const WebcamHelper* camera, bool allUsers)
{
    const bool selected = camera->selected != 0;
    if (deviceIoUser)
        deviceIoUser->MediaIoDeviceAdded(this, context, camera->Id(), kVideoDeviceType, camera->Capabilities(),
                                         camera->Name(), selected);
    if (!allUsers) return;
    for (UDeviceIoHelper* h = deviceIoUsers.first; h; h = h->next)
        h->user->MediaIoDeviceAdded(this, context, camera->Id(), kVideoDeviceType, camera->Capabilities(),
                                    camera->Name(), selected);
}

void VideoIo::ReportRemoved(void* context, const char* id, bool allUsers)
{
    if (deviceIoUser) deviceIoUser->MediaIoDeviceRemoved(this, context, id);
    if (!allUsers) return;
    for (UDeviceIoHelper* h = deviceIoUsers.first; h; h = h->next) h->user->MediaIoDeviceRemoved(this, context, id);
}

void VideoIo::ReportFailed(void* context, const char* id)
{
    if (deviceIoUser) deviceIoUser->MediaIoDeviceFailed(this, context, id);
    for (UDeviceIoHelper* h = deviceIoUsers.first; h; h = h->next) h->user->MediaIoDeviceFailed(this, context, id);
}

void VideoIo::QueryDevices(void* context)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::QueryDevices provider=%p context=%p webcams=%d deviceIoUser=%p,%d "
                      "ts=%d", (void*)this, (void*)webcamProvider, context, Count(webcams), (void*)deviceIoUser,
                      deviceIoUsers.first != nullptr, 0);
    ReadSelectedDevices();
    if (context) {
        for (WebcamHelper* w = webcams.first; w; w = w->next) w->reportPending = 1;
        WebcamQueryResult(context);
        return;
    }
    DeleteLocalWebcams();
    if (webcamProvider) webcamProvider->QueryDevices(nullptr);
    else if (settings && settings->remoteDevices) WebcamQueryResult(nullptr);
}

void VideoIo::DeleteLocalWebcams()
{
    for (WebcamHelper *w = webcams.first, *next; w; w = next) {
        next = w->next;
        if (w->remote) continue;
        if (w == restartWebcam) CancelRestart();
        delete w;
    }
}

void VideoIo::WebcamAdded(IWebcam* webcam, void* context)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p,%p)::WebcamAdded %p ctx=%p webcams=%d", (void*)this,
                      (void*)webcamProvider, (void*)webcam, context, Count(webcams));
    if (!webcam || FindWebcam(webcam)) return;
    webcams.push_back(new WebcamHelper(webcam));
}

void VideoIo::WebcamQueryResult(void* context)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p,%p)::WebcamQueryResult ctx=%p webcams=%d", (void*)this,
                      (void*)webcamProvider, context, Count(webcams));
    const char* app = QueryContextApp(context);
    const char* cur = currentApp;
    auto ofApp = [&](const SelectedDeviceIo* s) { return Same(s->app, app) || Same(s->app, cur); };

    // The applications' own choice among the local cameras.
    WebcamHelper* primary = nullptr;
    WebcamHelper* secondary = nullptr;
    int i = 0;
    if (selections.first && (app || cur)) {
        const SelectedDeviceIo* first = nullptr;
        for (SelectedDeviceIo* s = selections.first; s && !first; s = s->next)
            if (ofApp(s)) first = s;
        for (SelectedDeviceIo* s = selections.first; s; s = s->next, i++) {
            if (!ofApp(s)) continue;
            WebcamHelper* camera = FindLocal(s->device);
            if (!camera) continue;
            (s == first ? primary : secondary) = camera;
            InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::WebcamAdded native selectedDevice (%s) for (%s) "
                              "selected=%p,%p", (void*)this, s->device, s->app, (void*)primary, (void*)secondary);
            break;
        }
    }
    for (WebcamHelper* w = webcams.first; w; w = w->next) {
        w->selected = 0;
        if (w->remote) continue;
        if (w == primary || w == secondary) w->selected = 1;
        if (!w->reportPending) continue;
        ReportAdded(context, w, true);
        w->reportPending = 0;
    }
    if (context && !primary) ignoreSelectDevice = true;

    // The remote peer's cameras go to the main user alone.
    if (deviceIoUser) {
        if (!primary && (app || cur)) {
            int j = 0;
            bool done = false;
            for (SelectedDeviceIo* s = selections.first; s && !done; s = s->next, j++) {
                if (!ofApp(s)) continue;
                for (WebcamHelper* w = webcams.first; w; w = w->next) {
                    if (!w->remote || !Same(w->deviceId, s->device)) continue;
                    if (s == selections.first || j < i) w->selected = 1;
                    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::WebcamQueryResult remote selectedDevice (%s) for "
                                      "(%s) selected=%p %d<%d", (void*)this, s->device, s->app, (void*)w, j, i);
                    done = true;
                    break;
                }
            }
        }
        for (WebcamHelper* w = webcams.first; w; w = w->next) {
            if (!w->remote) continue;
            ReportAdded(context, w, false);
            w->reportPending = 0;
        }
    }
    if (context && deviceIoUser) deviceIoUser->MediaIoQueryDevicesResult(this, context);
    for (UDeviceIoHelper* h = deviceIoUsers.first; h; h = h->next) h->user->MediaIoQueryDevicesResult(this, context);

    for (SelectedDeviceIo* s = selections.first; s; s = s->next) {
        s->found = 0;
        for (WebcamHelper* w = webcams.first; w; w = w->next)
            if (Same(w->Id(), s->device)) s->found = 1;
    }
    if (selectedRemoved) {
        if (!context && deviceIoUser) {
            for (SelectedDeviceIo* s = selections.first; s; s = s->next) {
                if (!s->found || !Same(s->app, cur)) continue;
                WebcamHelper* camera = FindDevice(s->device);
                if (!camera) break;
                InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::WebcamLost selected new selected device after "
                                  "removal (%s)", (void*)this, s->device);
                camera->selected = 1;
                deviceIoUser->MediaIoDeviceRemoved(this, nullptr, camera->Id());
                deviceIoUser->MediaIoDeviceAdded(this, nullptr, camera->Id(), kVideoDeviceType,
                                                 camera->Capabilities(), camera->Name(), true);
                ignoreSelectDevice = true;
                break;
            }
        }
        selectedRemoved = false;
    }
    if (selectionObserver) selectionObserver->DeviceListDelivered();
}

void VideoIo::ChangeDevice(const char* app, const char* deviceId)
{
    for (WebcamHelper* w = webcams.first; w; w = w->next)
        if (Same(w->Id(), deviceId) && selectionObserver) {
            selectionObserver->DeviceChanged(app, deviceId);
            return;
        }
}

const char* VideoIo::StartVideoDevice(const void* context, void* reportContext, const char* deviceId, int width,
                                      int height, int deviceMode)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StartVideoDevice(%d) %s deviceMode=%d context=%p "
                      "videoSession=%p (%s)", (void*)this, Count(webcams), deviceId ? deviceId : "-", deviceMode,
                      context, (void*)session, session && session->deviceId ? session->deviceId : "-");
    WebcamHelper* camera = webcams.first ? FindLocal(deviceId) : nullptr;
    if (webcams.first && !camera)
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StartDevice device is null, not found or already started (%s)",
                          (void*)this, deviceId ? deviceId : "-");
    if (!camera) {
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StartDevice no devices available!", (void*)this);
        return nullptr;
    }
    CancelRestart();
    if (camera->Running()) {
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StartVideoDevice webcam already started", (void*)this);
        return nullptr;
    }
    camera->format = camera->webcam->Start((unsigned)(width > 0 ? width : 0), (unsigned)(height > 0 ? height : 0),
                                           settings && settings->flag2);
    if (!camera->format) {
        ReportFailed(reportContext, camera->Id());
        return nullptr;
    }
    camera->width = width;
    camera->height = height;
    camera->retries = 0;
    StartCameraSession(camera, deviceMode);
    return camera->webcam->GetDeviceId();
}

void VideoIo::CancelRestart()
{
    restartTimer->Cancel();
    restartWebcam = nullptr;
}

void VideoIo::StopDevice(void* context, const char* deviceId)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StopDevice(%d) (%s) context=%p", (void*)this, Count(webcams),
                      deviceId ? deviceId : "-", context);
    for (WebcamHelper* w = webcams.first; w; w = w->next) {
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StopDevice(%d) (%s) webcam-context=%p", (void*)this,
                          Count(webcams), w->Id() ? w->Id() : "-",
                          w->webcam ? (void*)(uintptr_t)w->webcam->GetContext() : nullptr);
        if (w->remote || !Same(w->Id(), deviceId)) continue;
        CancelRestart();
        w->webcam->Stop();
        w->format.reset();
        w->retries = 0;
        if (renderStream) {
            closingRenderStream = renderStream;
            renderStream = nullptr;
            closingRenderStream->Close();
        }
        return;
    }
}

void VideoIo::WebcamLost(IWebcam* webcam, void* context)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p,%p)::WebcamLost %p ctx=%p webcams=%d", (void*)this,
                      (void*)webcamProvider, (void*)webcam, context, Count(webcams));
    WebcamHelper* camera = FindWebcam(webcam);
    if (!camera) return;
    const char* id = camera->Id();
    if (deviceIoUser) deviceIoUser->MediaIoDeviceRemoved(this, context, id);
    for (UDeviceIoHelper* h = deviceIoUsers.first; h; h = h->next) {
        h->user->MediaIoDeviceRemoved(this, context, id);
        h->user->MediaIoQueryDevicesResult(this, context);
    }
    for (SelectedDeviceIo* s = selections.first; s; s = s->next)
        if (Same(s->device, id)) s->found = 0;
    if (camera->selected) {
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::WebcamLost selected device was removed (%s)", (void*)this,
                          id ? id : "-");
        selectedRemoved = true;
    }
    if (camera == restartWebcam) CancelRestart();
    delete camera;
}

void VideoIo::WebcamFailed(IWebcam* webcam, void* context)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p,%p)::WebcamFailed %p ctx=%p webcams=%d", (void*)this,
                      (void*)webcamProvider, (void*)webcam, context, Count(webcams));
    WebcamHelper* camera = FindWebcam(webcam);
    if (camera && session) {
        camera->format.reset();
        if (camera->retries < kMaxRestarts) {
            camera->retries++;
            restartWebcam = camera;
            restartTimer->Start((unsigned)camera->retries * 1000);
            return;
        }
        if (Same(session->deviceId, camera->Id())) {
            InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::WebcamFailed clean webcam (%s)", (void*)this,
                              camera->Id());
            free(session->deviceId);
            session->deviceId = nullptr;
        }
    }
    if (camera) camera->format.reset();
    ReportFailed(context, camera ? camera->Id() : (webcam ? webcam->GetDeviceId() : nullptr));
}

void VideoIo::WebcamClosed(IWebcam* webcam)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p,%p)::WebcamClosed %p", (void*)this, (void*)webcamProvider,
                      (void*)webcam);
    WebcamHelper* camera = FindWebcam(webcam);
    if (!camera) return;
    if (camera == restartWebcam) CancelRestart();
    delete camera;
}

void VideoIo::RemoveRemoteCamera(WebcamHelper* camera, const char* caller, bool tellObserver)
{
    if (deviceIoUser) deviceIoUser->MediaIoDeviceRemoved(this, nullptr, camera->deviceId);
    for (SelectedDeviceIo* s = selections.first; s; s = s->next) {
        if (!Same(s->device, camera->deviceId)) continue;
        s->found = 0;
        if (camera->selected) {
            InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::%s selected device was removed (%s)", (void*)this, caller,
                              camera->deviceId);
            selectedRemoved = true;
            if (tellObserver && selectionObserver) selectionObserver->SelectedDeviceRemoved(camera->deviceId);
        }
        break;
    }
    delete camera;
}

void VideoIo::CleanRemoteDevices()
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::CleanRemoteDevices", (void*)this);
    for (WebcamHelper *w = webcams.first, *next; w; w = next) {
        next = w->next;
        if (w->remote) RemoveRemoteCamera(w, "CleanRemoteDevices", true);
    }
}

void VideoIo::RemoteMediaIoDeviceAdded(const char* deviceId, int, unsigned capabilities, const char* deviceName)
{
    if (FindRemote(deviceId)) {
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::RemoteMediaIoDeviceAdded deviceId=%s already available",
                          (void*)this, deviceId);
        return;
    }
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::RemoteMediaIoDeviceAdded deviceId=%s deviceIoUser=%p",
                      (void*)this, deviceId ? deviceId : "-", (void*)deviceIoUser);
    if (!deviceId) return;
    webcams.push_back(new WebcamHelper(deviceId, deviceName, capabilities));
}

void VideoIo::RemoteMediaIoDeviceRemoved(const char* deviceId)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::RemoteMediaIoDeviceRemoved deviceId=%s user=%p", (void*)this,
                      deviceId ? deviceId : "-", (void*)deviceIoUser);
    if (WebcamHelper* camera = FindRemote(deviceId)) RemoveRemoteCamera(camera, "RemoteMediaIoDeviceRemoved", false);
}

void VideoIo::RemoteMediaIoDeviceFailed(const char* deviceId)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::RemoteMediaIoDeviceFailed deviceId=%s", (void*)this,
                      deviceId ? deviceId : "-");
    if (WebcamHelper* camera = FindRemote(deviceId))
        if (deviceIoUser) deviceIoUser->MediaIoDeviceFailed(this, nullptr, camera->deviceId);
}
