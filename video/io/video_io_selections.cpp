// VideoIo: the applications' camera selections, newest first, and their stored JSON form.
#include <cstdlib>
#include <cstring>

#include "sdk/common/base/settings.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_dup.h"
#include "video/io/video_io.h"

namespace {

const char* const kSelectionsKey = "videoSelectedDevices";
constexpr int kKeptPerApp = 10;

bool Same(const char* a, const char* b) { return a && b && !strcmp(a, b); }

}  // namespace

void VideoIo::ReadSelectedDevices()
{
    ClearSelectedDevices(selections);
    char* text = SettingsRead(kSelectionsKey);
    if (!text) return;
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::ReadSelectedDevices (%s)", (void*)this, text);
    if (!::ReadSelectedDevices(selections, text, kDeviceSelections))
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::ReadSelectedDevices failed to decode json", (void*)this);
    free(text);
}

void VideoIo::WriteSelectedDevices()
{
    char* text = ::WriteSelectedDevices(selections, kDeviceSelections);
    int records = 0;
    for (SelectedDeviceIo* s = selections.first; s; s = s->next) records++;
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::WriteSelectedDevices Devices json sizes=%d,%d (%s)", (void*)this,
                      records, text ? (int)strlen(text) : 0, text ? text : "-");
    if (text) SettingsWrite(kSelectionsKey, text);
    delete[] text;
}

void VideoIo::SelectDevice(const char* app, const char* deviceId)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::SelectDevice app=%s deviceId=%s ignoreSelectDevice=%d",
                      (void*)this, app ? app : "-", deviceId ? deviceId : "-", ignoreSelectDevice);
    int kept = 0;
    for (SelectedDeviceIo *s = selections.first, *next; s; s = next) {
        next = s->next;
        if (!Same(s->app, app)) continue;
        const bool differs = !s->device || !deviceId || strcmp(s->device, deviceId) != 0;
        if (differs && kept < kKeptPerApp) {
            kept++;
            continue;
        }
        if (ignoreSelectDevice) {
            if (selectionObserver && FindDevice(s->device)) selectionObserver->DeviceSelected(app, deviceId);
            ignoreSelectDevice = false;
            return;
        }
        delete s;
    }
    SelectedDeviceIo* record = new SelectedDeviceIo(app, deviceId, 0, false);
    selections.push_front(record);
    WebcamHelper* camera = FindDevice(deviceId);
    if (!camera) return;
    for (WebcamHelper* w = webcams.first; w; w = w->next) w->selected = 0;
    record->found = 1;
    if (selectionObserver) selectionObserver->DeviceSelected(app, deviceId);
    WriteSelectedDevices();
    camera->selected = 1;
}

const char* VideoIo::GetDeviceIo(const char* app)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::GetDeviceIo app=%s", (void*)this, app ? app : "-");
    free(currentApp);
    currentApp = str_dup(app);
    for (SelectedDeviceIo* s = selections.first; s; s = s->next) {
        if (!s->found || !Same(s->app, app)) continue;
        if (FindDevice(s->device)) return s->device;
        break;
    }
    for (WebcamHelper* w = webcams.first; w; w = w->next) {
        if (w->remote || !w->Id()) continue;
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::GetDeviceIo Fallback to another video device: %s",
                          (void*)this, w->Name() ? w->Name() : "-");
        return w->Id();
    }
    return nullptr;
}
