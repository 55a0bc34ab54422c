#include "remote_services/proxies/remote_services_iringerio.h"

#include "remote_services/messages/ringer_messages.h"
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
    RemoteMessage m(RemoteInterface::IRingerIo, remote_mt::QueryDevices);
    Send(&m, "RemoteServicesIRingerIo::QueryDevices:");
}

void RemoteServicesIRingerIo::QueryRingtones(void*)
{
    RemoteMessage m(RemoteInterface::IRingerIo, remote_mt::QueryRingtones);
    Send(&m, "RemoteServicesIRingerIo::QueryRingtones:");
}

void RemoteServicesIRingerIo::QueryNotificationTones(void*)
{
    RemoteMessage m(RemoteInterface::IRingerIo, remote_mt::QueryNotificationTones);
    Send(&m, "RemoteServicesIRingerIo::QueryNotificationTones:");
}

void RemoteServicesIRingerIo::Play(const char* mt, const char* deviceId, int deviceMode, const char* ident)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIRingerIo(%p)::%s deviceId=%s user=%p", (void*)this, mt,
                      deviceId ? deviceId : "", (void*)user);
    RemoteMessage m(RemoteInterface::IRingerIo, mt);
    RemoteWrite(&m, m.Root(), RemoteTonePlay{deviceId, deviceMode, ident});
    Send(&m, "RemoteServicesIRingerIo::Send:");
}

void RemoteServicesIRingerIo::RingtoneStart(const char* deviceId, int deviceMode, const char* ident)
{
    Play(remote_mt::RingtoneStart, deviceId, deviceMode, ident);
}

void RemoteServicesIRingerIo::NotificationTonePlay(const char* deviceId, int deviceMode, const char* ident)
{
    Play(remote_mt::NotificationTonePlay, deviceId, deviceMode, ident);
}

void RemoteServicesIRingerIo::RingtoneStop(const char* deviceId)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIRingerIo(%p)::RingtoneStop deviceId=%s user=%p",
                      (void*)this, deviceId ? deviceId : "", (void*)user);
    RemoteMessage m(RemoteInterface::IRingerIo, remote_mt::RingtoneStop);
    RemoteWrite(&m, m.Root(), RemoteDeviceOf{deviceId});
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
    static const RemoteHandler<RemoteServicesIRingerIo> handlers[] = {
        {remote_mt::RingerIoRingtoneAdded, &RemoteServicesIRingerIo::RingtoneAdded},
        {remote_mt::RingerIoNotificationToneAdded, &RemoteServicesIRingerIo::NotificationToneAdded},
        {remote_mt::RingerIoRingtoneRemoved, &RemoteServicesIRingerIo::RingtoneRemoved},
        {remote_mt::RingerIoNotificationToneRemoved, &RemoteServicesIRingerIo::NotificationToneRemoved},
        {remote_mt::RingerIoQueryRingtonesResult, &RemoteServicesIRingerIo::QueryRingtonesResult},
        {remote_mt::RingerIoQueryNotificationTonesResult, &RemoteServicesIRingerIo::QueryNotificationTonesResult},
    };
    if (!devices.Message(mt, msg, base)) RemoteDispatch(handlers, this, mt, msg, base);
}

void RemoteServicesIRingerIo::AddTone(unsigned kind, const RemoteToneAdded& t)
{
    // An ident is how a tone is found again: without one nothing is recorded.
    if (t.ident && !RemoteFindTone(tones, kind, t.ident)) tones.push_back(new RemoteMediaTone(t.ident, t.title, kind));
}

void RemoteServicesIRingerIo::RingtoneAdded(const json_io* msg, u16 base)
{
    RemoteToneAdded t;
    RemoteRead(msg, base, &t);
    AddTone(REMOTE_TONE_RINGTONE, t);
    local->RemoteRingerIoRingtoneAdded(t.ident, t.title, t.selected);
}

void RemoteServicesIRingerIo::NotificationToneAdded(const json_io* msg, u16 base)
{
    RemoteToneAdded t;
    RemoteRead(msg, base, &t);
    AddTone(REMOTE_TONE_NOTIFICATION, t);
    local->RemoteRingerIoNotificationToneAdded(t.ident, t.title, t.selected);
}

void RemoteServicesIRingerIo::RingtoneRemoved(const json_io* msg, u16 base)
{
    RemoteToneRemoved t;
    RemoteRead(msg, base, &t);
    delete RemoteFindTone(tones, REMOTE_TONE_RINGTONE, t.ident);
    local->RemoteRingerIoRingtoneRemoved(t.ident, t.title);
}

void RemoteServicesIRingerIo::NotificationToneRemoved(const json_io* msg, u16 base)
{
    RemoteToneRemoved t;
    RemoteRead(msg, base, &t);
    delete RemoteFindTone(tones, REMOTE_TONE_NOTIFICATION, t.ident);
    local->RemoteRingerIoNotificationToneRemoved(t.ident, t.title);
}

void RemoteServicesIRingerIo::QueryRingtonesResult(const json_io*, u16)
{
    local->RemoteRingerIoQueryRingtonesResult();
}

void RemoteServicesIRingerIo::QueryNotificationTonesResult(const json_io*, u16)
{
    local->RemoteRingerIoQueryNotificationTonesResult();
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
