#include "remote_services/executors/remote_services_uringerio.h"

#include <cstdlib>

#include "remote_services/messages/ringer_messages.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_dup.h"

RemoteServicesURingerIo::RemoteServicesURingerIo(IRingerIo* ringerIo, IInstanceLog* log)
    : RemoteDeviceEvents(RemoteInterface::URingerIo, log), ringerIo(ringerIo), ringingDevice(nullptr), registered(false),
      queryContext(nullptr, nullptr, nullptr)
{
}

RemoteServicesURingerIo::~RemoteServicesURingerIo()
{
    free(ringingDevice);
}

void RemoteServicesURingerIo::Message(const char* mt, json_io* msg, u16 base)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesURingerIo(%p)::Message type=%s", (void*)this, mt);
    static const RemoteHandler<RemoteServicesURingerIo> handlers[] = {
        {remote_mt::QueryDevices, &RemoteServicesURingerIo::QueryDevices},
        {remote_mt::QueryRingtones, &RemoteServicesURingerIo::QueryRingtones},
        {remote_mt::QueryNotificationTones, &RemoteServicesURingerIo::QueryNotificationTones},
        {remote_mt::RingtoneStart, &RemoteServicesURingerIo::RingtoneStart},
        {remote_mt::RingtoneStop, &RemoteServicesURingerIo::RingtoneStop},
        {remote_mt::NotificationTonePlay, &RemoteServicesURingerIo::NotificationTonePlay},
    };
    Register();
    RemoteDispatch(handlers, this, mt, msg, base);
}

void RemoteServicesURingerIo::QueryDevices(const json_io*, u16)
{
    ringerIo->AddDeviceIoUser(this);
    ringerIo->QueryDevices(&queryContext);
}

void RemoteServicesURingerIo::QueryRingtones(const json_io*, u16)
{
    ringerIo->AddDeviceIoUser(this);
    ringerIo->QueryRingtones(&queryContext);
}

void RemoteServicesURingerIo::QueryNotificationTones(const json_io*, u16)
{
    ringerIo->AddDeviceIoUser(this);
    ringerIo->QueryNotificationTones(&queryContext);
}

void RemoteServicesURingerIo::RingtoneStart(const json_io* msg, u16 base)
{
    RemoteTonePlay p;
    RemoteRead(msg, base, &p);
    ringerIo->RingtoneStart(p.deviceId, p.deviceMode, p.ident);
    free(ringingDevice);
    ringingDevice = str_dup(p.deviceId);
}

void RemoteServicesURingerIo::RingtoneStop(const json_io* msg, u16 base)
{
    RemoteDeviceOf d;
    RemoteRead(msg, base, &d);
    ringerIo->RingtoneStop(d.deviceId);
    free(ringingDevice);
    ringingDevice = nullptr;
}

void RemoteServicesURingerIo::NotificationTonePlay(const json_io* msg, u16 base)
{
    RemoteTonePlay p;
    RemoteRead(msg, base, &p);
    ringerIo->NotificationTonePlay(p.deviceId, p.deviceMode, p.ident);
}

void RemoteServicesURingerIo::RemoteServerConnected(URemoteServicesConnection* c)
{
    connection = c;
    if (c) Register();
}

void RemoteServicesURingerIo::RemoteServerDisconnected()
{
    connection = nullptr;
    // Also without a connection. The ringer completes its close only once its users have left,
    // so it is alive until the last call here.
    if (!registered) return;
    if (ringingDevice) {
        ringerIo->RingtoneStop(ringingDevice);
        free(ringingDevice);
        ringingDevice = nullptr;
    }
    registered = false;
    ringerIo->RemoveDeviceIoUser(this);
    ringerIo->RemoveRingtoneUser(this);
}

void RemoteServicesURingerIo::Register()
{
    if (registered) return;
    registered = true;
    ringerIo->AddDeviceIoUser(this);
    // The ringer answers a notification-tone query only to the user whose context asked.
    if (URingtoneHelper* h = ringerIo->AddRingtoneUser(this)) h->queryContext = &queryContext;
}

void RemoteServicesURingerIo::Send(RemoteMessage* m, const char* title)
{
    m->Send(connection, log, remoteServicesLogFlag, title);
}

void RemoteServicesURingerIo::ToneAdded(const char* mt, const char* ident, const char* title, bool selected)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesURingerIo(%p)::%s ident=%s", (void*)this, mt,
                      ident ? ident : "");
    RemoteMessage m(RemoteInterface::URingerIo, mt);
    RemoteWrite(&m, m.Root(), RemoteToneAdded{ident, title, selected});
    Send(&m, "RemoteServicesURingerIo::Send:");
}

void RemoteServicesURingerIo::ToneRemoved(const char* mt, const char* ident, const char* title)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesURingerIo(%p)::%s ident=%s", (void*)this, mt,
                      ident ? ident : "");
    RemoteMessage m(RemoteInterface::URingerIo, mt);
    RemoteWrite(&m, m.Root(), RemoteToneRemoved{ident, title});
    Send(&m, "RemoteServicesURingerIo::Send:");
}

void RemoteServicesURingerIo::RingerIoRingtoneAdded(IRingerIo*, void*, const char* ident, const char* title,
                                                    bool selected)
{
    ToneAdded(remote_mt::RingerIoRingtoneAdded, ident, title, selected);
}

void RemoteServicesURingerIo::RingerIoRingtoneRemoved(IRingerIo*, void*, const char* ident, const char* title)
{
    ToneRemoved(remote_mt::RingerIoRingtoneRemoved, ident, title);
}

void RemoteServicesURingerIo::RingerIoNotificationToneAdded(IRingerIo*, void*, const char* ident, const char* title,
                                                            bool selected)
{
    ToneAdded(remote_mt::RingerIoNotificationToneAdded, ident, title, selected);
}

void RemoteServicesURingerIo::RingerIoNotificationToneRemoved(IRingerIo*, void*, const char* ident,
                                                              const char* title)
{
    ToneRemoved(remote_mt::RingerIoNotificationToneRemoved, ident, title);
}

void RemoteServicesURingerIo::RingerIoQueryRingtonesResult(IRingerIo*, void*)
{
    RemoteMessage m(RemoteInterface::URingerIo, remote_mt::RingerIoQueryRingtonesResult);
    Send(&m, "RemoteServicesURingerIo::RingerIoQueryRingtonesResult:");
}

void RemoteServicesURingerIo::RingerIoQueryNotificationTonesResult(IRingerIo*, void*)
{
    RemoteMessage m(RemoteInterface::URingerIo, remote_mt::RingerIoQueryNotificationTonesResult);
    Send(&m, "RemoteServicesURingerIo::RingerIoQueryNotificationTonesResult:");
}
