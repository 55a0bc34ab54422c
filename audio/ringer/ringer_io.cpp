#include <cstring>

#include "audio/ringer/ringer_io_impl.h"
#include "media_io/media_io_settings.h"
#include "sdk/common/base/settings.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"

namespace {

constexpr u64 logFlag = LOG_FLAG_RINGER;

bool Same(const char* a, const char* b)
{
    return a && b && strcmp(a, b) == 0;
}

}  // namespace

IRingerIo* IRingerIo::Create(IoMux* mux, IRinger* ringer, IInstanceLog* log, MediaIoSettings* settings)
{
    return new RingerIo(mux, ringer, log, settings);
}

RingerIo::RingerIo(IoMux* mux, IRinger* ringer, IInstanceLog* log, MediaIoSettings* settings)
    : mux(mux), ringer(ringer), user(nullptr), deviceUser(nullptr), ringtoneUser(nullptr), log(log),
      observer(nullptr), settings(settings), closing(false), hasRememberedApp(false), ignoreSelectDevice(false),
      selectedDeviceRemoved(false), ignoreSelectRingtone(false), selectedRingtoneRemoved(false),
      posts(mux, this, {"RingerIo", this, log, logFlag})
{
    ReadSelectedDevices();
    ReadSelectedRingtones();
    if (ringer) ringer->SetUser(this);
}

RingerIo::~RingerIo()
{
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::~RingerIo", this);
    ClearSelectedDevices(selectedDevices);
    ClearSelectedDevices(selectedRingtones);
    ClearDeviceIoUsers(deviceUsers);
    while (URingtoneHelper* h = ringtoneUsers.first) delete h;
}

void RingerIo::Initialize(URingerIo* user, UDeviceIo* deviceUser, URingtone* ringtoneUser)
{
    this->user = user;
    this->deviceUser = deviceUser;
    this->ringtoneUser = ringtoneUser;
}

void RingerIo::ReadSelectedDevices()
{
    char* text = SettingsRead("ringerSelectedDevices");
    ClearSelectedDevices(selectedDevices);
    if (!text) return;
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::ReadSelectedDevices (%s)", this, text);
    if (!::ReadSelectedDevices(selectedDevices, text, kDeviceSelections))
        InstanceLogPrintf(log, logFlag, "RingerIo(%p)::ReadSelectedDevices failed to decode json", this);
    delete[] text;
}

void RingerIo::ReadSelectedRingtones()
{
    char* text = SettingsRead("ringerSelectedRingtones");
    ClearSelectedDevices(selectedRingtones);
    if (!text) return;
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::ReadSelectedRingtones (%s)", this, text);
    if (!::ReadSelectedDevices(selectedRingtones, text, kRingtoneSelections))
        InstanceLogPrintf(log, logFlag, "RingerIo(%p)::ReadSelectedRingtones failed to decode ringtone json", this);
    delete[] text;
}

void RingerIo::WriteSelectedDevices()
{
    char* text = ::WriteSelectedDevices(selectedDevices, kDeviceSelections);
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::WriteSelectedDevices Devices json sizes=%d,%d (%s)", this,
                      (int)strlen(text), (int)strlen(text), text);
    SettingsWrite("ringerSelectedDevices", text);
    delete[] text;
}

void RingerIo::WriteSelectedRingtones()
{
    char* text = ::WriteSelectedDevices(selectedRingtones, kRingtoneSelections);
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::WriteSelectedRingtones Devices json sizes=%d,%d (%s)", this,
                      (int)strlen(text), (int)strlen(text), text);
    SettingsWrite("ringerSelectedRingtones", text);
    delete[] text;
}

RingerIo::DeviceItem* RingerIo::FindDevice(const char* id)
{
    for (DeviceItem& d : devices)
        if (id && d.id == id) return &d;
    return nullptr;
}

RingerIo::ToneItem* RingerIo::FindRingtone(const char* ident)
{
    for (ToneItem& t : ringtones)
        if (ident && t.ident == ident) return &t;
    return nullptr;
}

void RingerIo::QueryDevices(void* context)
{
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::QueryDevices context=%p deviceIoUser=%p", this, context, deviceUser);
    ReadSelectedDevices();
    if (ringer) ringer->QueryDevices(context);
    else if (settings && settings->remoteDevices) RingerDeviceList(context);
}

void RingerIo::QueryRingtones(void* context)
{
    ReadSelectedRingtones();
    if (ringer) ringer->QueryRingtones(context);
    else if (settings && settings->remoteDevices) RingtoneList(context);
}

void RingerIo::QueryNotificationTones(void* context)
{
    if (ringer) ringer->QueryNotificationTones(context);
    else if (settings && settings->remoteDevices) NotificationToneList(context);
}

void RingerIo::RingtoneStart(const char* deviceId, int deviceMode, const char* ident)
{
    if (ringer) ringer->RingtoneStart(deviceId, deviceMode, ident);
}

void RingerIo::RingtoneStop(const char*)
{
    if (ringer) ringer->RingtoneStop();
}

void RingerIo::NotificationTonePlay(const char* deviceId, int deviceMode, const char* ident)
{
    if (ringer) ringer->NotificationTonePlay(deviceId, deviceMode, ident);
}

bool RingerIo::DropReplacedSelections(vstd::list<SelectedDeviceIo>& list, const char* app, const char* value,
                                      bool& ignore)
{
    if (!app) return true;
    int kept = 0;
    for (SelectedDeviceIo *s = list.first, *next; s; s = next) {
        next = s->next;
        if (!Same(s->app, app)) continue;
        bool differs = !s->device || !value || strcmp(s->device, value) != 0;
        if (differs && kept < 10) {
            kept++;
            continue;
        }
        if (ignore) {
            ignore = false;
            return false;
        }
        delete s;
    }
    return true;
}

void RingerIo::SelectDevice(const char* app, const char* deviceId)
{
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::SelectDevice app=%s deviceId=%s ignoreSelectDevice=%d", this,
                      app ? app : "-", deviceId ? deviceId : "-", ignoreSelectDevice);
    if (!DropReplacedSelections(selectedDevices, app, deviceId, ignoreSelectDevice)) return;
    SelectedDeviceIo* record = new SelectedDeviceIo(app, deviceId, 0, false);
    selectedDevices.push_front(record);
    DeviceItem* d = FindDevice(deviceId);
    if (!d) return;
    for (DeviceItem& other : devices) other.selected = false;
    record->found = 1;
    record->type = d->type;
    record->remote = d->remote;
    WriteSelectedDevices();
    d->selected = true;
}

void RingerIo::SelectRingtone(const char* app, const char* ringtone)
{
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::SelectRingtone app=%s ringtone=%s ignoreSelectRingtone=%d", this,
                      app ? app : "-", ringtone ? ringtone : "-", ignoreSelectRingtone);
    if (!DropReplacedSelections(selectedRingtones, app, ringtone, ignoreSelectRingtone)) return;
    if (!ringtone) {
        for (SelectedDeviceIo *s = selectedRingtones.first, *next; s; s = next) {
            next = s->next;
            if (Same(s->app, app)) delete s;
        }
        WriteSelectedRingtones();
        return;
    }
    SelectedDeviceIo* record = new SelectedDeviceIo(app, ringtone, 0, false);
    selectedRingtones.push_front(record);
    ToneItem* t = FindRingtone(ringtone);
    if (!t) return;
    for (ToneItem& other : ringtones) other.selected = false;
    record->found = 1;
    record->remote = t->remote;
    WriteSelectedRingtones();
    t->selected = true;
}

const char* RingerIo::GetDeviceIo(const char* app)
{
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::GetDeviceIo app=%s selectedDevices=%d", this, app ? app : "-",
                      selectedDevices.first != nullptr);
    hasRememberedApp = app != nullptr;
    rememberedApp = app ? app : "";
    for (SelectedDeviceIo* s = selectedDevices.first; s; s = s->next) {
        if (!s->found || !Same(s->app, app)) continue;
        if (DeviceItem* d = FindDevice(s->device)) return d->id.c_str();
        InstanceLogPrintf(log, logFlag, "RingerIo(%p)::GetDeviceIo dev=%s not available any more", this, s->device);
    }
    return devices.empty() ? nullptr : devices.front().id.c_str();
}

const char* RingerIo::GetRingtone(const char* app)
{
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::GetRingtone app=%s", this, app ? app : "-");
    for (SelectedDeviceIo* s = selectedRingtones.first; s; s = s->next) {
        if (!Same(s->app, app)) continue;
        ToneItem* t = FindRingtone(s->device);
        return t ? t->ident.c_str() : nullptr;
    }
    return nullptr;
}

UDeviceIoHelper* RingerIo::AddDeviceIoUser(UDeviceIo* user)
{
    return ::AddDeviceIoUser(deviceUsers, user);
}

void RingerIo::RemoveDeviceIoUser(UDeviceIo* user)
{
    ::RemoveDeviceIoUser(deviceUsers, user);
    // A close that waits for the users is checked again now, not on every loop pass.
    if (closing && !ringer) posts.Request();
}

URingtoneHelper* RingerIo::AddRingtoneUser(URingtone* user)
{
    for (URingtoneHelper* h = ringtoneUsers.first; h; h = h->next)
        if (h->user == user) return h;
    URingtoneHelper* h = new URingtoneHelper(user);
    ringtoneUsers.push_back(h);
    return h;
}

void RingerIo::RemoveRingtoneUser(URingtone* user)
{
    for (URingtoneHelper* h = ringtoneUsers.first; h; h = h->next) {
        if (h->user != user) continue;
        delete h;
        break;
    }
    if (closing && !ringer) posts.Request();
}

void RingerIo::Close(URingerIo* user)
{
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::Close ringer=%p user=%p remote=%d,%d", this, ringer, user,
                      !deviceUsers.first, !ringtoneUsers.first);
    if (closing) return;
    closing = true;
    if (!this->user) this->user = user;
    WriteSelectedDevices();
    WriteSelectedRingtones();
    if (ringer) ringer->Close();
    else posts.Request();
}

void RingerIo::CloseRingerComplete()
{
    ringer = nullptr;
    InstanceLogPrintf(log, logFlag, "RingerIo(%p)::CloseRingerComplete execCnt=%u", this, posts.Pending());
    posts.Request();
}

void RingerIo::FinalClose()
{
    if (user) user->CloseRingerIoComplete();
}
