#pragma once
// The ringer proxy of the in-session role: an IRingerIo whose ringtone and query calls become
// "IRingerIo" messages to the peer, and which mirrors the peer's devices and tones ("URingerIo"
// messages) into the local IRingerIo. While the remote client is absent nothing is sent and the
// peer's events are not heard; when it goes, its devices leave the local ringer (its tones stay).
#include "audio/ringer/ringer_io.h"
#include "remote_services/proxies/remote_device_mirror.h"
#include "remote_services/remote_services_proxy_if.h"
#include "sdk/common/loop/posted_calls.h"

class IoMux;
class RemoteMessage;
struct RemoteToneAdded;

class RemoteServicesIRingerIo : public IRemoteServicesIRingerIo, private UPostedCalls {
public:
    RemoteServicesIRingerIo(IoMux* loop, IRingerIo* local, IInstanceLog* log);
    ~RemoteServicesIRingerIo() override;

    // IDeviceIo
    void QueryDevices(void* context) override;
    const char* GetDeviceIo(const char* app) override;
    const char* GetRingtone(const char* app) override;

    // IRingerIo: only the user of Initialize is kept.
    void Initialize(URingerIo* user, UDeviceIo* deviceUser, URingtone* ringtoneUser) override;
    void QueryRingtones(void* context) override;
    void RingtoneStart(const char* deviceId, int deviceMode, const char* ident) override;
    void RingtoneStop(const char* deviceId) override;
    void QueryNotificationTones(void* context) override;
    void NotificationTonePlay(const char* deviceId, int deviceMode, const char* ident) override;
    void SetSelectionObserver(void* observer) override {}
    // CloseRingerIoComplete follows from a later loop pass.
    void Close(URingerIo* user) override;
    void RemoteRingerIoRingtoneAdded(const char*, const char*, bool) override {}
    void RemoteRingerIoRingtoneRemoved(const char*, const char*) override {}
    void RemoteRingerIoQueryRingtonesResult() override {}
    URingtoneHelper* AddRingtoneUser(URingtone* user) override { return nullptr; }
    void RemoveRingtoneUser(URingtone* user) override {}

    // "URingerIo" messages, and the remote client's presence.
    void Message(const char* mt, json_io* msg, u16 base) override;
    void RemoteClientConnected(URemoteServicesConnection* connection) override;
    void RemoteClientDisconnected() override;

    const vstd::list<RemoteMediaTone>& Tones() const { return tones; }
    const RemoteDeviceMirror& Devices() const { return devices; }

private:
    void PostedCall(unsigned) override {}
    void FinalClose() override;
    // The tone messages; any other mt is ignored.
    void RingtoneAdded(const json_io* msg, u16 base);
    void NotificationToneAdded(const json_io* msg, u16 base);
    void RingtoneRemoved(const json_io* msg, u16 base);
    void NotificationToneRemoved(const json_io* msg, u16 base);
    void QueryRingtonesResult(const json_io* msg, u16 base);
    void QueryNotificationTonesResult(const json_io* msg, u16 base);
    // Records a tone the peer announced (once; one without ident is not recorded).
    void AddTone(unsigned kind, const RemoteToneAdded& tone);
    void Play(const char* mt, const char* deviceId, int deviceMode, const char* ident);
    void Send(RemoteMessage* m, const char* title);

    IRingerIo* const local;
    IInstanceLog* const log;
    URemoteServicesConnection* connection;
    URingerIo* user;
    RemoteDeviceMirror devices;
    vstd::list<RemoteMediaTone> tones;
    PostedCalls posts;
};
