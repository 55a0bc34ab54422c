// The refreshes of the device, ringtone and notification-tone lists and the lists mirrored from
// the remote-services link.
#include <cstring>

#include "audio/ringer/ringer_io_impl.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"

namespace {

constexpr u64 logFlag = LOG_FLAG_RINGER;

bool Same(const char* a, const char* b)
{
    return a && b && strcmp(a, b) == 0;
}

}  // namespace

void RingerIo::ReportDevice(void* context, const DeviceItem& d, bool toHelpers)
{
    if (deviceUser)
        deviceUser->MediaIoDeviceAdded(this, context, d.id.c_str(), d.type, d.capabilities, d.name.c_str(), d.selected);
    if (!toHelpers) return;
    for (UDeviceIoHelper* h = deviceUsers.first; h; h = h->next)
        h->user->MediaIoDeviceAdded(this, context, d.id.c_str(), d.type, d.capabilities, d.name.c_str(), d.selected);
}

void RingerIo::ReportRemoved(const DeviceItem& d)
{
    if (deviceUser) deviceUser->MediaIoDeviceRemoved(this, nullptr, d.id.c_str());
    for (UDeviceIoHelper* h = deviceUsers.first; h; h = h->next) h->user->MediaIoDeviceRemoved(this, nullptr, d.id.c_str());
}

void RingerIo::ReportDevicesResult(void* context)
{
    if (context && deviceUser) deviceUser->MediaIoQueryDevicesResult(this, context);
    for (UDeviceIoHelper* h = deviceUsers.first; h; h = h->next) h->user->MediaIoQueryDevicesResult(this, context);
}

void RingerIo::RingerDeviceList(void* context)
{
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RingerDeviceList context=%p deviceIoUser=%p,%d local devices=%u", this,
                      context, deviceUser, deviceUsers.first != nullptr, ringer ? ringer->GetDeviceCount() : 0);
    unsigned remotes = 0;
    for (DeviceItem& d : devices) {
        if (d.remote) {
            d.selected = false;
            remotes++;
        } else {
            d.stale = true;
        }
    }
    const char* contextApp = QueryContextApp(context);
    const char* remembered = hasRememberedApp ? rememberedApp.c_str() : nullptr;
    auto appMatches = [&](const char* app) { return (context && Same(app, contextApp)) || Same(app, remembered); };
    int current = -1, fallback = -1;
    unsigned matchPosition = 0;
    if (selectedDevices.first && ringer && (context || remembered)) {
        SelectedDeviceIo* newest = nullptr;
        for (SelectedDeviceIo* s = selectedDevices.first; s && !newest; s = s->next)
            if (appMatches(s->app)) newest = s;
        bool found = false;
        for (SelectedDeviceIo* s = selectedDevices.first; s && !found; s = s->next) {
            for (unsigned j = 0; j < ringer->GetDeviceCount() && !found; j++) {
                if (!Same(s->device, ringer->GetDeviceId(j)) || !appMatches(s->app)) continue;
                (s == newest ? current : fallback) = (int)j;
                InstanceLogPrintf(log, logFlag, "RingerIo(%p,%d)::RingerDeviceList selectedDevice (%s) for (%s)", this,
                                  (int)j, s->device, s->app);
                found = true;
            }
            if (!found) matchPosition++;
        }
    }
    unsigned count = ringer ? ringer->GetDeviceCount() : 0;
    if (!remotes && !count) {
        ReportDevicesResult(context);
        return;
    }
    for (unsigned j = 0; j < count; j++) {
        const char* id = ringer->GetDeviceId(j);
        DeviceItem* d = FindDevice(id);
        if (d) {
            d->stale = false;
            d->selected = false;
        } else {
            devices.push_back({id, ringer->GetDeviceName(j), (int)ringer->GetDeviceType(j),
                               ringer->GetDeviceCapabilities(j), false, false, false});
            d = &devices.back();
        }
        d->selected = (int)j == current || (int)j == fallback;
        ReportDevice(context, *d, true);
    }
    // Only a fall-back reported as selected makes the client's echo of it worth ignoring; with no
    // choice at all a flag set here would swallow a later real selection.
    if (context && current < 0 && fallback >= 0) ignoreSelectDevice = true;
    if (deviceUser) {
        if (current < 0 && (context || remembered)) {
            unsigned position = 0;
            bool done = false;
            for (SelectedDeviceIo* s = selectedDevices.first; s && !done; s = s->next, position++) {
                for (DeviceItem& d : devices) {
                    if (!d.remote || !Same(s->device, d.id.c_str()) || !appMatches(s->app)) continue;
                    bool select = s == selectedDevices.first || position < matchPosition;
                    InstanceLogPrintf(log, logFlag,
                                      "RingerIo(%p,%d)::RingerDeviceList remote selectedDevice (%s) for (%s) selected=%d %d<%d",
                                      this, select ? 1 : -1, s->device, s->app, select ? 1 : -1, position, matchPosition);
                    if (select) d.selected = true;
                    done = select;
                    break;
                }
            }
        }
        for (const DeviceItem& d : devices)
            if (d.remote) ReportDevice(context, d, false);
    }
    ReportDevicesResult(context);
    for (SelectedDeviceIo* s = selectedDevices.first; s; s = s->next) s->found = 0;
    for (const DeviceItem& d : devices) {
        for (SelectedDeviceIo* s = selectedDevices.first; s; s = s->next) {
            if (!Same(s->device, d.id.c_str())) continue;
            InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RingerDeviceList selected (%s) available", this, s->device);
            s->found = 1;
            s->type = d.type;
        }
    }
    for (size_t i = 0; i < devices.size();) {
        if (!devices[i].stale) {
            i++;
            continue;
        }
        if (!context) ReportRemoved(devices[i]);
        if (devices[i].selected) {
            InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RingerDeviceList selected device was removed (%s)", this,
                              devices[i].id.c_str());
            selectedDeviceRemoved = true;
        }
        devices.erase(devices.begin() + (long)i);
    }
    if (selectedDeviceRemoved && !context && deviceUser) {
        for (SelectedDeviceIo* s = selectedDevices.first; s; s = s->next) {
            DeviceItem* d = s->found && Same(s->app, remembered) ? FindDevice(s->device) : nullptr;
            if (!d) continue;
            InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RingerDeviceList selected new device after removal (%s)", this,
                              s->device);
            deviceUser->MediaIoDeviceRemoved(this, nullptr, d->id.c_str());
            d->selected = true;
            ReportDevice(nullptr, *d, false);
            ignoreSelectDevice = true;
            break;
        }
    }
    selectedDeviceRemoved = false;
}

void RingerIo::ReportRingtone(void* context, const ToneItem& t, bool toHelpers)
{
    if (ringtoneUser) ringtoneUser->RingerIoRingtoneAdded(this, context, t.ident.c_str(), t.title.c_str(), t.selected);
    if (!toHelpers) return;
    for (URingtoneHelper* h = ringtoneUsers.first; h; h = h->next)
        h->user->RingerIoRingtoneAdded(this, context, t.ident.c_str(), t.title.c_str(), t.selected);
}

void RingerIo::ReportRingtoneRemoved(const ToneItem& t, bool toHelpers)
{
    if (ringtoneUser) ringtoneUser->RingerIoRingtoneRemoved(this, nullptr, t.ident.c_str(), t.title.c_str());
    if (!toHelpers) return;
    for (URingtoneHelper* h = ringtoneUsers.first; h; h = h->next)
        h->user->RingerIoRingtoneRemoved(this, nullptr, t.ident.c_str(), t.title.c_str());
}

void RingerIo::ReportRingtonesResult(void* context)
{
    if (context && ringtoneUser) ringtoneUser->RingerIoQueryRingtonesResult(this, context);
    for (URingtoneHelper* h = ringtoneUsers.first; h; h = h->next) h->user->RingerIoQueryRingtonesResult(this, context);
}

void RingerIo::RingtoneList(void* context)
{
    unsigned remotes = 0;
    for (ToneItem& t : ringtones) {
        if (t.remote) {
            t.selected = false;
            remotes++;
        } else {
            t.stale = true;
        }
    }
    const char* contextApp = QueryContextApp(context);
    const char* remembered = hasRememberedApp ? rememberedApp.c_str() : nullptr;
    auto appMatches = [&](const char* app) { return (context && Same(app, contextApp)) || Same(app, remembered); };
    int current = -1, fallback = -1;
    unsigned matchPosition = 0;
    if (selectedRingtones.first && (!ringer || !(context || remembered))) {
        InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RingtoneList no context provided", this);
    } else if (selectedRingtones.first) {
        SelectedDeviceIo* newest = nullptr;
        for (SelectedDeviceIo* s = selectedRingtones.first; s && !newest; s = s->next)
            if (appMatches(s->app)) newest = s;
        bool found = false;
        for (SelectedDeviceIo* s = selectedRingtones.first; s && !found; s = s->next) {
            for (unsigned j = 0; j < ringer->GetRingtoneCount() && !found; j++) {
                if (!Same(s->device, ringer->GetRingtoneIdent(j)) || !appMatches(s->app)) continue;
                (s == newest ? current : fallback) = (int)j;
                InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RingtoneList selectedRingtone (%s) for (%s)", this,
                                  s->device, s->app);
                found = true;
            }
            if (!found) matchPosition++;
        }
    }
    unsigned count = ringer ? ringer->GetRingtoneCount() : 0;
    if (!remotes && !count) {
        ReportRingtonesResult(context);
        return;
    }
    for (unsigned j = 0; j < count; j++) {
        // Both values are copied before the next accessor call reuses its buffer.
        std::string ident = ringer->GetRingtoneIdent(j), title = ringer->GetRingtoneTitle(j);
        ToneItem* t = nullptr;
        for (ToneItem& item : ringtones)
            if (item.stale && item.ident == ident && item.title == title) t = &item;
        if (t) {
            t->stale = false;
        } else {
            ringtones.push_back({title, ident, false, false, false});
            t = &ringtones.back();
        }
        t->selected = (int)j == current || (int)j == fallback;
        ReportRingtone(context, *t, true);
    }
    if (context && current < 0 && fallback >= 0) ignoreSelectRingtone = true;
    if (ringtoneUser) {
        if (current < 0 && (context || remembered)) {
            unsigned position = 0;
            bool done = false;
            for (SelectedDeviceIo* s = selectedRingtones.first; s && !done; s = s->next, position++) {
                for (ToneItem& t : ringtones) {
                    if (!t.remote || !Same(s->device, t.ident.c_str()) || !appMatches(s->app)) continue;
                    bool select = s == selectedRingtones.first || position < matchPosition;
                    InstanceLogPrintf(log, logFlag,
                                      "RingerIo(%p,%d)::RingtoneList remote selectedDevice (%s) for (%s) selected=%d %d<%d",
                                      this, select ? 1 : -1, s->device, s->app, select ? 1 : -1, position, matchPosition);
                    if (select) t.selected = true;
                    done = select;
                    break;
                }
            }
        }
        for (const ToneItem& t : ringtones)
            if (t.remote) ReportRingtone(context, t, false);
    }
    ReportRingtonesResult(context);
    for (SelectedDeviceIo* s = selectedRingtones.first; s; s = s->next) s->found = 0;
    for (const ToneItem& t : ringtones) {
        for (SelectedDeviceIo* s = selectedRingtones.first; s; s = s->next) {
            if (!Same(s->device, t.ident.c_str())) continue;
            InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RingtoneList selected (%s) available", this, s->device);
            s->found = 1;
        }
    }
    for (size_t i = 0; i < ringtones.size();) {
        if (!ringtones[i].stale) {
            i++;
            continue;
        }
        if (!context) ReportRingtoneRemoved(ringtones[i], true);
        if (ringtones[i].selected) {
            InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RingetoneList selected device was removed (%s)", this,
                              ringtones[i].ident.c_str());
            selectedRingtoneRemoved = true;
        }
        ringtones.erase(ringtones.begin() + (long)i);
    }
    if (selectedRingtoneRemoved && !context && ringtoneUser) {
        for (SelectedDeviceIo* s = selectedRingtones.first; s; s = s->next) {
            ToneItem* t = s->found && Same(s->app, remembered) ? FindRingtone(s->device) : nullptr;
            if (!t) continue;
            InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RingtoneList selected new device after removal (%s)", this,
                              s->device);
            ringtoneUser->RingerIoRingtoneRemoved(this, nullptr, t->ident.c_str(), t->title.c_str());
            t->selected = true;
            ReportRingtone(nullptr, *t, false);
            ignoreSelectRingtone = true;
            break;
        }
    }
    selectedRingtoneRemoved = false;
}

void RingerIo::NotificationToneList(void* context)
{
    for (ToneItem& t : tones) t.stale = true;
    unsigned count = ringer ? ringer->GetNotificationToneCount() : 0;
    for (unsigned j = 0; j < count; j++) {
        std::string ident = ringer->GetNotificationToneIdent(j), title = ringer->GetNotificationToneTitle(j);
        ToneItem* t = nullptr;
        for (ToneItem& item : tones)
            if (item.stale && item.ident == ident && item.title == title) t = &item;
        bool report = context != nullptr;
        if (t) {
            t->stale = false;
        } else {
            tones.push_back({title, ident, false, false, false});
            report = true;
        }
        if (report && ringtoneUser)
            ringtoneUser->RingerIoNotificationToneAdded(this, context, ident.c_str(), title.c_str(), false);
        if (!context) continue;
        for (URingtoneHelper* h = ringtoneUsers.first; h; h = h->next)
            if (h->queryContext == context)
                h->user->RingerIoNotificationToneAdded(this, context, ident.c_str(), title.c_str(), false);
    }
    if (context && ringtoneUser) ringtoneUser->RingerIoQueryNotificationTonesResult(this, context);
    if (context) {
        for (URingtoneHelper* h = ringtoneUsers.first; h; h = h->next)
            if (h->queryContext == context) h->user->RingerIoQueryNotificationTonesResult(this, context);
    }
    for (size_t i = 0; i < tones.size();) {
        if (!tones[i].stale) {
            i++;
            continue;
        }
        if (!context && ringtoneUser)
            ringtoneUser->RingerIoNotificationToneRemoved(this, nullptr, tones[i].ident.c_str(), tones[i].title.c_str());
        tones.erase(tones.begin() + (long)i);
    }
}

void RingerIo::RemoteMediaIoDeviceAdded(const char* deviceId, int deviceType, unsigned capabilities,
                                        const char* deviceName)
{
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RemoteMediaIoDeviceAdded deviceId=%s deviceIoUser=%p", this,
                      deviceId ? deviceId : "-", deviceUser);
    if (!deviceId || FindDevice(deviceId)) return;
    devices.push_back({deviceId, deviceName ? deviceName : "", deviceType, capabilities, false, false, true});
}

void RingerIo::RemoteMediaIoDeviceRemoved(const char* deviceId)
{
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RemoteMediaIoDeviceRemoved deviceId=%s", this,
                      deviceId ? deviceId : "-");
    for (size_t i = 0; i < devices.size(); i++) {
        if (!deviceId || devices[i].id != deviceId) continue;
        if (deviceUser) deviceUser->MediaIoDeviceRemoved(this, nullptr, deviceId);
        for (SelectedDeviceIo* s = selectedDevices.first; s; s = s->next)
            if (Same(s->device, deviceId)) s->found = 0;
        if (devices[i].selected) {
            InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RemoteMediaIoDeviceRemoved selected device was removed (%s)",
                              this, deviceId);
            selectedDeviceRemoved = true;
        }
        devices.erase(devices.begin() + (long)i);
        return;
    }
}

void RingerIo::CleanRemoteDevices()
{
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::CleanRemoteDevices", this);
    for (size_t i = 0; i < devices.size();) {
        if (!devices[i].remote) {
            i++;
            continue;
        }
        const std::string& id = devices[i].id;
        if (deviceUser) deviceUser->MediaIoDeviceRemoved(this, nullptr, id.c_str());
        for (SelectedDeviceIo* s = selectedDevices.first; s; s = s->next)
            if (Same(s->device, id.c_str())) s->found = 0;
        if (devices[i].selected) {
            InstanceLogPrintf(log, logFlag, "RingerIo(%p)::CleanRemoteDevices selected device was removed (%s)", this,
                              id.c_str());
            selectedDeviceRemoved = true;
        }
        devices.erase(devices.begin() + (long)i);
    }
}

void RingerIo::RemoteRingerIoRingtoneAdded(const char* ident, const char* title, bool selected)
{
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RemoteRingerIoRingtoneAdded ident=%s title=%s selected=%d", this,
                      ident ? ident : "-", title ? title : "-", selected);
    if (!ident) return;
    if (ToneItem* t = FindRingtone(ident)) {
        InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RemoteRingerIoRingtoneAdded i (%s) remote=%d", this, ident, t->remote);
        t->remote = true;
        return;
    }
    ringtones.push_back({title ? title : "", ident, false, false, true});
}

void RingerIo::RemoteRingerIoRingtoneRemoved(const char* ident, const char*)
{
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::RemoteRingerIoRingtoneRemoved ident=%s", this, ident ? ident : "-");
    for (size_t i = 0; i < ringtones.size(); i++) {
        if (!ident || ringtones[i].ident != ident) continue;
        ReportRingtoneRemoved(ringtones[i], false);
        for (SelectedDeviceIo* s = selectedRingtones.first; s; s = s->next) {
            if (!Same(s->device, ident)) continue;
            s->found = 0;
            if (ringtones[i].selected) {
                InstanceLogPrintf(log, logFlag,
                                  "RingerIo(%p)::RemoteRingerIoRingtoneRemoved selected device was removed (%s)", this, ident);
                selectedRingtoneRemoved = true;
            }
            break;
        }
        ringtones.erase(ringtones.begin() + (long)i);
        return;
    }
}
