#pragma once
// The ringer executor: starts and stops ringtones and plays notification tones on the
// application's IRingerIo at the remote client's request, answers its device, ringtone and
// notification-tone queries, and reports the ringer's device and tone events back as
// "URingerIo" messages while the relay is connected. A ringtone the client started is stopped
// when the relay goes, so the Mac does not keep ringing for a gone client.
#include "audio/ringer/ringer_io.h"
#include "media_io/device_io.h"
#include "remote_services/executors/remote_device_events.h"
#include "remote_services/remote_services_if.h"

class RemoteMessage;

class RemoteServicesURingerIo : public URingerIo,
                                public URingtone,
                                public RemoteDeviceEvents,
                                public IRemoteServicesConnection {
public:
    RemoteServicesURingerIo(IRingerIo* ringerIo, IInstanceLog* log);
    ~RemoteServicesURingerIo() override;

    void Message(const char* mt, json_io* msg, u16 base) override;
    void RemoteServerConnected(URemoteServicesConnection* connection) override;
    void RemoteServerDisconnected() override;

    void CloseRingerIoComplete() override {}
    // URingtone
    void RingerIoRingtoneAdded(IRingerIo* io, void* context, const char* ident, const char* title,
                               bool selected) override;
    void RingerIoRingtoneRemoved(IRingerIo* io, void* context, const char* ident, const char* title) override;
    void RingerIoQueryRingtonesResult(IRingerIo* io, void* context) override;
    void RingerIoNotificationToneAdded(IRingerIo* io, void* context, const char* ident, const char* title,
                                       bool selected) override;
    void RingerIoNotificationToneRemoved(IRingerIo* io, void* context, const char* ident, const char* title) override;
    void RingerIoQueryNotificationTonesResult(IRingerIo* io, void* context) override;

private:
    void QueryDevices(const json_io* msg, u16 base);
    void QueryRingtones(const json_io* msg, u16 base);
    void QueryNotificationTones(const json_io* msg, u16 base);
    void RingtoneStart(const json_io* msg, u16 base);
    void RingtoneStop(const json_io* msg, u16 base);
    void NotificationTonePlay(const json_io* msg, u16 base);
    void ToneAdded(const char* mt, const char* ident, const char* title, bool selected);
    void ToneRemoved(const char* mt, const char* ident, const char* title);
    void Send(RemoteMessage* m, const char* title);
    void Register();

    IRingerIo* const ringerIo;
    char* ringingDevice;
    // A device and ringtone user of the ringer since the first message or the session side's
    // arrival, until the relay goes.
    bool registered;
    // The context of the executor's own queries (see RemoteServicesUAudioIo).
    QueryContext queryContext;
};
