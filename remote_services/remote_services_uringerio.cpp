#include "remote_services/remote_services_uringerio.h"

#include <cstdlib>
#include <cstring>

#include "remote_services/remote_message.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_dup.h"

RemoteServicesURingerIo::RemoteServicesURingerIo(IRingerIo* ringerIo, IInstanceLog* log)
    : RemoteDeviceEvents("URingerIo", log), ringerIo(ringerIo), ringingDevice(nullptr), registered(false),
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
    const char* deviceId = msg->get_string(base, "deviceId");
    Register();
    if (!strcmp(mt, "QueryDevices")) {
        ringerIo->AddDeviceIoUser(this);
        ringerIo->QueryDevices(&queryContext);
    }
    else if (!strcmp(mt, "QueryRingtones")) {
        ringerIo->AddDeviceIoUser(this);
        ringerIo->QueryRingtones(&queryContext);
    }
    else if (!strcmp(mt, "QueryNotificationTones")) {
        ringerIo->AddDeviceIoUser(this);
        ringerIo->QueryNotificationTones(&queryContext);
    }
    else if (!strcmp(mt, "RingtoneStart")) {
        ringerIo->RingtoneStart(deviceId, msg->get_int(base, "deviceMode"), msg->get_string(base, "ident"));
        free(ringingDevice);
        ringingDevice = str_dup(deviceId);
    }
    else if (!strcmp(mt, "RingtoneStop")) {
        ringerIo->RingtoneStop(deviceId);
        free(ringingDevice);
        ringingDevice = nullptr;
    }
    else if (!strcmp(mt, "NotificationTonePlay")) {
        ringerIo->NotificationTonePlay(deviceId, msg->get_int(base, "deviceMode"), msg->get_string(base, "ident"));
    }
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

void RemoteServicesURingerIo::Tone(const char* mt, const char* ident, const char* title, bool withSelected,
                                   bool selected)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesURingerIo(%p)::%s ident=%s", (void*)this, mt,
                      ident ? ident : "");
    RemoteMessage m("URingerIo", mt);
    m.String(m.Root(), "ident", ident);
    m.String(m.Root(), "title", title);
    if (withSelected) m.Bool(m.Root(), "selected", selected);
    Send(&m, "RemoteServicesURingerIo::Send:");
}

void RemoteServicesURingerIo::RingerIoRingtoneAdded(IRingerIo*, void*, const char* ident, const char* title,
                                                    bool selected)
{
    Tone("RingerIoRingtoneAdded", ident, title, true, selected);
}

void RemoteServicesURingerIo::RingerIoRingtoneRemoved(IRingerIo*, void*, const char* ident, const char* title)
{
    Tone("RingerIoRingtoneRemoved", ident, title, false, false);
}

void RemoteServicesURingerIo::RingerIoNotificationToneAdded(IRingerIo*, void*, const char* ident, const char* title,
                                                            bool selected)
{
    Tone("RingerIoNotificationToneAdded", ident, title, true, selected);
}

void RemoteServicesURingerIo::RingerIoNotificationToneRemoved(IRingerIo*, void*, const char* ident,
                                                              const char* title)
{
    Tone("RingerIoNotificationToneRemoved", ident, title, false, false);
}

void RemoteServicesURingerIo::RingerIoQueryRingtonesResult(IRingerIo*, void*)
{
    RemoteMessage m("URingerIo", "RingerIoQueryRingtonesResult");
    Send(&m, "RemoteServicesURingerIo::RingerIoQueryRingtonesResult:");
}

void RemoteServicesURingerIo::RingerIoQueryNotificationTonesResult(IRingerIo*, void*)
{
    RemoteMessage m("URingerIo", "RingerIoQueryNotificationTonesResult");
    Send(&m, "RemoteServicesURingerIo::RingerIoQueryNotificationTonesResult:");
}
