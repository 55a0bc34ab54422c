// Device lists, remote devices and per-application selections.
#include <cstdlib>
#include <cstring>

#include "audio/audioio/audio_io_service.h"
#include "media_io/media_io_settings.h"
#include "sdk/common/base/settings.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/text/str_dup.h"

namespace {

constexpr char kSelectionsKey[] = "audioSelectedDevices";
constexpr unsigned kSelectionsPerApp = 10;

bool Same(const char* a, const char* b)
{
    return a && b && strcmp(a, b) == 0;
}

const char* Text(const char* s)
{
    return s ? s : "";
}

}  // namespace

AudioDeviceItem* AudioIo::FindItem(const char* id) const
{
    for (AudioDeviceItem* i = items.first; i; i = i->next)
        if (Same(i->id, id)) return i;
    return nullptr;
}

SelectedDeviceIo* AudioIo::FindSelection(const char* deviceId) const
{
    for (SelectedDeviceIo* s = selections.first; s; s = s->next)
        if (Same(s->device, deviceId)) return s;
    return nullptr;
}

int AudioIo::PhoneDeviceIndex(const char* id) const
{
    if (!phone) return -1;
    for (unsigned j = 0; j < phone->GetDeviceCount(); j++)
        if (Same(phone->GetDeviceId(j), id)) return static_cast<int>(j);
    return -1;
}

void AudioIo::ReadSelections()
{
    char* remembered = nullptr;
    for (SelectedDeviceIo* s = selections.first; s && !remembered; s = s->next)
        if (s->hook) remembered = str_dup(s->device);
    char* text = SettingsRead(kSelectionsKey);
    ClearSelectedDevices(selections);
    if (text) {
        Debug::Instance()->Printf("AudioIo(%p)::AudioIo ReadSelectedDevices (%s)", static_cast<void*>(this), text);
        if (!ReadSelectedDevices(selections, text, kAudioSelections))
            Debug::Instance()->Printf("AudioIo(%p)::ReadSelectedDevices failed to decode json", static_cast<void*>(this));
        for (SelectedDeviceIo* s = selections.first; s; s = s->next)
            if (Same(s->device, remembered)) s->hook = 1;
        free(text);
    }
    free(remembered);
}

void AudioIo::WriteSelections()
{
    char* text = WriteSelectedDevices(selections, kAudioSelections);
    Debug::Instance()->Printf("AudioIo(%p)::WriteSelectedDevices Devices json sizes=%d,%d (%s)",
                              static_cast<void*>(this), static_cast<int>(strlen(text)), static_cast<int>(strlen(text)),
                              text);
    SettingsWrite(kSelectionsKey, text);
    delete[] text;
}

void AudioIo::ReportAdded(void* context, const AudioDeviceItem* item, bool allUsers)
{
    if (deviceUser)
        deviceUser->MediaIoDeviceAdded(this, context, item->id, item->type, item->capabilities, item->name,
                                       item->selected);
    if (!allUsers) return;
    for (UDeviceIoHelper* h = deviceUsers.first; h; h = h->next)
        h->user->MediaIoDeviceAdded(this, context, item->id, item->type, item->capabilities, item->name,
                                    item->selected);
}

void AudioIo::ReportRemoved(const char* id, bool allUsers)
{
    if (deviceUser) deviceUser->MediaIoDeviceRemoved(this, nullptr, id);
    if (!allUsers) return;
    for (UDeviceIoHelper* h = deviceUsers.first; h; h = h->next) h->user->MediaIoDeviceRemoved(this, nullptr, id);
}

void AudioIo::ReportListEnd(void* context)
{
    if (deviceUser && context) deviceUser->MediaIoQueryDevicesResult(this, context);
    for (UDeviceIoHelper* h = deviceUsers.first; h; h = h->next) h->user->MediaIoQueryDevicesResult(this, context);
}

void AudioIo::QueryDevices(void* context)
{
    ReadSelections();
    if (phone)
        phone->QueryDevices(context);
    else if (settings && settings->remoteDevices)
        AudioDeviceList(context);
}

void AudioIo::RemoteMediaIoQueryDevicesResult()
{
    AudioDeviceList(nullptr);
}

void AudioIo::AudioDeviceList(void* context)
{
    const char* app = QueryContextApp(context);
    const unsigned phoneDevices = phone ? phone->GetDeviceCount() : 0;
    unsigned remoteItems = 0;
    for (AudioDeviceItem* i = items.first; i; i = i->next) {
        if (i->remote) {
            i->selected = 0;
            remoteItems++;
        } else {
            i->stale = 1;
        }
    }
    Debug::Instance()->Printf("AudioIo(%p)::AudioDeviceList context=%p deviceIoUser=%p,%d local devices=%u",
                              static_cast<void*>(this), context, static_cast<void*>(deviceUser),
                              deviceUsers.first ? 1 : 0, phoneDevices);

    // The application's selection of a platform device: its newest selection ("own") or an
    // older one still present ("fallback").
    int own = -1, fallback = -1;
    unsigned passed = 0;
    if (selections.first && phone && (context || currentApp)) {
        SelectedDeviceIo* newest = nullptr;
        for (SelectedDeviceIo* s = selections.first; s && !newest; s = s->next)
            if ((context && Same(s->app, app)) || Same(s->app, currentApp)) newest = s;
        for (SelectedDeviceIo* s = selections.first; s; s = s->next, passed++) {
            if (!((context && Same(s->app, app)) || Same(s->app, currentApp))) continue;
            const int j = PhoneDeviceIndex(s->device);
            if (j < 0) continue;
            (s == newest ? own : fallback) = j;
            Debug::Instance()->Printf("AudioIo(%p,%u)::AudioDeviceList native selectedDevice (%s) for (%s) "
                                      "selected=%d,%d",
                                      static_cast<void*>(this), passed, s->device, Text(s->app), own, fallback);
            if (!currentDevice) currentDevice = str_dup(s->device);
            break;
        }
    }

    if (remoteItems == 0 && phoneDevices == 0) {
        ReportListEnd(context);
        return;
    }
    for (unsigned j = 0; j < phoneDevices; j++) {
        AudioDeviceItem* item = FindItem(phone->GetDeviceId(j));
        if (!item) {
            item = new AudioDeviceItem(phone->GetDeviceId(j), phone->GetDeviceName(j), phone->GetDeviceType(j),
                                       phone->GetDeviceCapabilities(j), false);
            items.push_back(item);
        }
        item->stale = 0;
        item->selected = static_cast<int>(j) == own || static_cast<int>(j) == fallback;
        ReportAdded(context, item, true);
    }
    if (context && own < 0) ignoreSelectDevice = 1;

    if (deviceUser) {
        if (own < 0 && (context || currentApp)) {
            unsigned k = 0;
            for (SelectedDeviceIo* s = selections.first; s; s = s->next, k++) {
                if (!((context && Same(s->app, app)) || Same(s->app, currentApp))) continue;
                AudioDeviceItem* item = FindItem(s->device);
                if (!item || !item->remote) continue;
                const bool chosen = s == selections.first || k < passed;
                Debug::Instance()->Printf("AudioIo(%p,%u)::AudioDeviceList remote selectedDevice (%s) for (%s) "
                                          "selected=%d %u<%u",
                                          static_cast<void*>(this), k, s->device, Text(s->app), chosen ? 1 : -1, k,
                                          passed);
                if (!currentDevice) currentDevice = str_dup(s->device);
                if (chosen) {
                    item->selected = 1;
                    ignoreSelectDevice = 0;
                    break;
                }
            }
        }
        for (AudioDeviceItem* i = items.first; i; i = i->next)
            if (i->remote) ReportAdded(context, i, false);
    }
    ReportListEnd(context);

    for (SelectedDeviceIo* s = selections.first; s; s = s->next) {
        s->found = 0;
        if (AudioDeviceItem* item = FindItem(s->device)) {
            Debug::Instance()->Printf("AudioIo(%p)::AudioDeviceList selected (%s) available", static_cast<void*>(this),
                                      s->device);
            s->found = 1;
            s->type = item->type;
        }
    }

    for (AudioDeviceItem* i = items.first; i;) {
        AudioDeviceItem* next = i->next;
        if (i->stale) {
            if (!context) ReportRemoved(i->id, true);
            if (i->selected) {
                Debug::Instance()->Printf("AudioIo(%p)::AudioDeviceList selected native device was removed (%s)",
                                          static_cast<void*>(this), i->id);
                selectedRemoved = 1;
            }
            if (i->hookStarted) {
                i->hookStarted = 0;
                char* id = str_dup(i->id);
                delete i;
                StopHookDevice(id);
                free(id);
            } else {
                delete i;
            }
        }
        i = next;
    }

    if (selectedRemoved && !context && deviceUser) {
        for (SelectedDeviceIo* s = selections.first; s; s = s->next) {
            AudioDeviceItem* item = s->found && Same(s->app, currentApp) ? FindItem(s->device) : nullptr;
            if (!item) continue;
            Debug::Instance()->Printf("AudioIo(%p)::AudioDeviceList selected new device after removal (%s)",
                                      static_cast<void*>(this), s->device);
            deviceUser->MediaIoDeviceRemoved(this, nullptr, item->id);
            item->selected = 1;
            ReportAdded(nullptr, item, false);
            ignoreSelectDevice = 1;
            break;
        }
    }
    selectedRemoved = 0;
}

void AudioIo::RemoveRemoteItem(AudioDeviceItem* item, const char* caller)
{
    ReportRemoved(item->id, false);
    for (SelectedDeviceIo* s = selections.first; s; s = s->next)
        if (Same(s->device, item->id)) s->found = 0;
    if (item->selected) {
        Debug::Instance()->Printf("AudioIo(%p)::%s selected device was removed (%s)", static_cast<void*>(this), caller,
                                  item->id);
        selectedRemoved = 1;
    }
    delete item;
}

void AudioIo::RemoteMediaIoDeviceAdded(const char* deviceId, int deviceType, unsigned capabilities,
                                       const char* deviceName)
{
    Debug::Instance()->Printf("AudioIo(%p)::RemoteMediaIoDeviceAdded deviceId=%s deviceIoUser=%p "
                              "deviceCapabilities=%u deviceType=%d",
                              static_cast<void*>(this), Text(deviceId), static_cast<void*>(deviceUser), capabilities,
                              deviceType);
    if (!deviceId) return;
    if (AudioDeviceItem* item = FindItem(deviceId)) {
        Debug::Instance()->Printf("AudioIo(%p)::RemoteMediaIoDeviceAdded dev (%s) already available "
                                  "capabilities=%u,%u type=%d,%d remote=%d",
                                  static_cast<void*>(this), deviceId, item->capabilities, capabilities, item->type,
                                  deviceType, item->remote);
        item->capabilities = capabilities;
        item->type = deviceType;
        item->remote = 1;
        return;
    }
    items.push_back(new AudioDeviceItem(deviceId, deviceName, deviceType, capabilities, true));
}

void AudioIo::RemoteMediaIoDeviceRemoved(const char* deviceId)
{
    Debug::Instance()->Printf("AudioIo(%p)::RemoteMediaIoDeviceRemoved deviceId=%s", static_cast<void*>(this),
                              Text(deviceId));
    if (AudioDeviceItem* item = FindItem(deviceId)) RemoveRemoteItem(item, "RemoteMediaIoDeviceRemoved");
}

void AudioIo::CleanRemoteDevices()
{
    Debug::Instance()->Printf("AudioIo(%p)::CleanRemoteDevices", static_cast<void*>(this));
    for (AudioDeviceItem* i = items.first; i;) {
        AudioDeviceItem* next = i->next;
        if (i->remote) RemoveRemoteItem(i, "CleanRemoteDevices");
        i = next;
    }
}

void AudioIo::SelectDevice(const char* app, const char* deviceId)
{
    Debug::Instance()->Printf("AudioIo::SelectDevice app=%s deviceId=%s ignoreSelectDevice=%d", Text(app),
                              Text(deviceId), ignoreSelectDevice);
    if (!app || !deviceId) return;
    char* remembered = nullptr;
    unsigned kept = 0;
    for (SelectedDeviceIo* s = selections.first; s;) {
        SelectedDeviceIo* next = s->next;
        if (Same(s->app, app)) {
            if (!Same(s->device, deviceId) && kept < kSelectionsPerApp) {
                kept++;
            } else if (ignoreSelectDevice) {
                ignoreSelectDevice = 0;
                free(remembered);
                return;
            } else {
                if (s->hook && !remembered) remembered = str_dup(s->device);
                delete s;
            }
        }
        s = next;
    }
    SelectedDeviceIo* selection = new SelectedDeviceIo(app, deviceId, 0, false);
    selections.push_front(selection);
    if (AudioDeviceItem* item = FindItem(deviceId)) {
        for (AudioDeviceItem* i = items.first; i; i = i->next) i->selected = 0;
        selection->found = 1;
        selection->type = item->type;
        selection->remote = item->remote;
        if (Same(remembered, deviceId)) selection->hook = 1;
        free(currentDevice);
        currentDevice = str_dup(deviceId);
        WriteSelections();
        item->selected = 1;
    }
    free(remembered);
}

void AudioIo::ChangeDevice(const char* app, const char* deviceId)
{
    Debug::Instance()->Printf("AudioIo(%p)::ChangeDevice app=%s deviceId=%s", static_cast<void*>(this), Text(app),
                              Text(deviceId));
}

const char* AudioIo::GetDeviceIo(const char* app)
{
    Debug::Instance()->Printf("AudioIo(%p)::GetDeviceIo app=%s deviceId=%s selectedDevices=%d",
                              static_cast<void*>(this), Text(app), Text(currentDevice), selections.first ? 1 : 0);
    if (app != currentApp) {
        char* copy = str_dup(app);
        free(currentApp);
        currentApp = copy;
    }
    for (SelectedDeviceIo* s = selections.first; s; s = s->next) {
        if (!s->found || !Same(s->app, app)) continue;
        if (AudioDeviceItem* item = FindItem(s->device)) {
            s->type = item->type;
            if (item->type == DEVICE_TYPE_HEADSET && !s->hook)
                Debug::Instance()->Printf("AudioIo(%p)::GetDeviceIo %s still not started as hook device!",
                                          static_cast<void*>(this), s->device);
            return item->id;
        }
        Debug::Instance()->Printf("AudioIo(%p)::GetDeviceIo dev=%s not available any more", static_cast<void*>(this),
                                  s->device);
    }
    if (!items.first) return nullptr;
    if (items.first->type == DEVICE_TYPE_HEADSET && !items.first->hookStarted)
        Debug::Instance()->Printf("AudioIo(%p)::GetDeviceIo no selected devices. %s still not started as hook device!",
                                  static_cast<void*>(this), items.first->id);
    return items.first->id;
}

int AudioIo::GetDeviceIoType(const char* deviceId)
{
    Debug::Instance()->Printf("AudioIo(%p)::GetDeviceIoType device=%s devices=%d", static_cast<void*>(this),
                              Text(deviceId), selections.first ? 1 : 0);
    SelectedDeviceIo* s = FindSelection(deviceId);
    return s ? s->type : 0;
}

unsigned AudioIo::DeviceCapabilities(const char* deviceId)
{
    AudioDeviceItem* item = FindItem(deviceId);
    if (item && item->remote) {
        Debug::Instance()->Printf("AudioIo::DeviceCapabilities remote deviceId=%s capabilities=%u", deviceId,
                                  item->capabilities);
        return item->capabilities;
    }
    const int j = PhoneDeviceIndex(deviceId);
    return j < 0 ? 0 : phone->GetDeviceCapabilities(static_cast<unsigned>(j));
}
