#include "remote_services/remote_services_iringerio.h"

#include <cstring>

#include "remote_services/remote_message.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/instance_log.h"

RemoteServicesIRingerIo::RemoteServicesIRingerIo(IoMux* loop, IRingerIo* local, IInstanceLog* log)
    : local(local), log(log), connection(nullptr), user(nullptr), devices(local, log),
      posts(loop, this, {"RemoteServicesIRingerIo", this, log, remoteServicesLogFlag})
{
}

RemoteServicesIRingerIo::~RemoteServicesIRingerIo()
{
    while (tones.first) delete tones.first;
}

void RemoteServicesIRingerIo::Send(RemoteMessage* m, const char* title)
{
    m->Send(connection, log, remoteServicesLogFlag, title);
}

void RemoteServicesIRingerIo::QueryDevices(void*)
{
    RemoteMessage m("IRingerIo", "QueryDevices");
    Send(&m, "RemoteServicesIRingerIo::QueryDevices:");
}

void RemoteServicesIRingerIo::QueryRingtones(void*)
{
    RemoteMessage m("IRingerIo", "QueryRingtones");
    Send(&m, "RemoteServicesIRingerIo::QueryRingtones:");
}

void RemoteServicesIRingerIo::QueryNotificationTones(void*)
{
    RemoteMessage m("IRingerIo", "QueryNotificationTones");
    Send(&m, "RemoteServicesIRingerIo::QueryNotificationTones:");
}

void RemoteServicesIRingerIo::Play(const char* mt, const char* deviceId, int deviceMode, const char* ident)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIRingerIo(%p)::%s deviceId=%s user=%p", (void*)this, mt,
                      deviceId ? deviceId : "", (void*)user);
    RemoteMessage m("IRingerIo", mt);
    m.String(m.Root(), "deviceId", deviceId);
    m.Int(m.Root(), "deviceMode", deviceMode);
    m.String(m.Root(), "ident", ident);
    Send(&m, "RemoteServicesIRingerIo::Send:");
}

void RemoteServicesIRingerIo::RingtoneStart(const char* deviceId, int deviceMode, const char* ident)
{
    Play("RingtoneStart", deviceId, deviceMode, ident);
}

void RemoteServicesIRingerIo::NotificationTonePlay(const char* deviceId, int deviceMode, const char* ident)
{
    Play("NotificationTonePlay", deviceId, deviceMode, ident);
}

void RemoteServicesIRingerIo::RingtoneStop(const char* deviceId)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIRingerIo(%p)::RingtoneStop deviceId=%s user=%p",
                      (void*)this, deviceId ? deviceId : "", (void*)user);
    RemoteMessage m("IRingerIo", "RingtoneStop");
    m.String(m.Root(), "deviceId", deviceId);
    Send(&m, "RemoteServicesIRingerIo::Send:");
}

const char* RemoteServicesIRingerIo::GetDeviceIo(const char* app)
{
    const char* deviceId = local->GetDeviceIo(app);
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIRingerIo(%p)::GetDeviceIo app=%s deviceId=%s",
                      (void*)this, app ? app : "", deviceId ? deviceId : "");
    return deviceId;
}

const char* RemoteServicesIRingerIo::GetRingtone(const char* app)
{
    const char* ringtone = local->GetRingtone(app);
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIRingerIo(%p)::GetRingtone app=%s ringtone=%s",
                      (void*)this, app ? app : "", ringtone ? ringtone : "");
    return ringtone;
}

void RemoteServicesIRingerIo::Initialize(URingerIo* user, UDeviceIo*, URingtone*)
{
    this->user = user;
}

void RemoteServicesIRingerIo::Close(URingerIo* closeUser)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIRingerIo(%p)::Close user=%p", (void*)this,
                      (void*)closeUser);
    if (closeUser) user = closeUser;
    // One completion, however often the close is asked for.
    if (posts.Open()) posts.Request();
}

void RemoteServicesIRingerIo::FinalClose()
{
    if (user) user->CloseRingerIoComplete();
}

void RemoteServicesIRingerIo::Message(const char* mt, json_io* msg, u16 base)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIRingerIo(%p)::Message type=%s", (void*)this, mt);
    if (!devices.Message(mt, msg, base)) ToneMessage(mt, msg, base);
}

void RemoteServicesIRingerIo::ToneMessage(const char* mt, json_io* msg, u16 base)
{
    const char* ident = msg->get_string(base, "ident");
    const char* title = msg->get_string(base, "title");
    bool selected = msg->get_bool(base, "selected");
    bool ringtone = !strncmp(mt, "RingerIoRingtone", 16) || !strcmp(mt, "RingerIoQueryRingtonesResult");
    unsigned kind = ringtone ? REMOTE_TONE_RINGTONE : REMOTE_TONE_NOTIFICATION;
    if (!strcmp(mt, "RingerIoRingtoneAdded") || !strcmp(mt, "RingerIoNotificationToneAdded")) {
        // An ident is how a tone is found again: without one nothing is recorded.
        if (ident && !RemoteFindTone(tones, kind, ident)) tones.push_back(new RemoteMediaTone(ident, title, kind));
        if (ringtone) local->RemoteRingerIoRingtoneAdded(ident, title, selected);
        else local->RemoteRingerIoNotificationToneAdded(ident, title, selected);
    }
    else if (!strcmp(mt, "RingerIoRingtoneRemoved") || !strcmp(mt, "RingerIoNotificationToneRemoved")) {
        delete RemoteFindTone(tones, kind, ident);
        if (ringtone) local->RemoteRingerIoRingtoneRemoved(ident, title);
        else local->RemoteRingerIoNotificationToneRemoved(ident, title);
    }
    else if (!strcmp(mt, "RingerIoQueryRingtonesResult")) {
        local->RemoteRingerIoQueryRingtonesResult();
    }
    else if (!strcmp(mt, "RingerIoQueryNotificationTonesResult")) {
        local->RemoteRingerIoQueryNotificationTonesResult();
    }
}

void RemoteServicesIRingerIo::RemoteClientConnected(URemoteServicesConnection* c)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIRingerIo(%p)::RemoteClientConnected", (void*)this);
    connection = c;
    QueryDevices(nullptr);
    QueryRingtones(nullptr);
    QueryNotificationTones(nullptr);
}

void RemoteServicesIRingerIo::RemoteClientDisconnected()
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIRingerIo(%p)::RemoteClientDisconnected", (void*)this);
    connection = nullptr;
    devices.PeerGone();
}
