#pragma once
// The audio executor: carries out the remote client's "IAudioIo" and "IAudioIoChannel" messages
// on the application's IAudioIo (device lists, devices, hook devices and keys, mute, tones,
// loop test, the per-call channels) and reports the local device and hook events back as
// "UAudioIo" messages while the relay is connected. Each channel it creates is handed to the
// media executor of the same call, which owns it from then on.
#include "audio/audioio/audio_io.h"
#include "media_io/device_io.h"
#include "remote_services/executors/remote_channel_records.h"
#include "remote_services/executors/remote_device_events.h"
#include "remote_services/remote_services_if.h"

class RemoteMessage;

class RemoteServicesUAudioIo : public UHookDevice,
                               public RemoteDeviceEvents,
                               public IRemoteServicesConnection {
public:
    RemoteServicesUAudioIo(IAudioIo* audioIo, URemoteServicesMedia* owner, IInstanceLog* log);
    ~RemoteServicesUAudioIo() override;

    void Message(const char* mt, json_io* msg, u16 base) override;
    void RemoteServerConnected(URemoteServicesConnection* connection) override;
    void RemoteServerDisconnected() override;

    // UHookDevice
    void HookDeviceMsg(IAudioIo* io, const char* deviceId, const char* msg) override;
    void HookKeyReceived(IAudioIo* io, const char* deviceId, u8 key) override;

private:
    // The client's calls of the service.
    void QueryDevices(const json_io* msg, u16 base);
    void StartDevice(const json_io* msg, u16 base);
    void StopDevice(const json_io* msg, u16 base);
    void StartHookDevice(const json_io* msg, u16 base);
    void StopHookDevice(const json_io* msg, u16 base);
    void SendHookKey(const json_io* msg, u16 base);
    void AcquireHookDevice(const json_io* msg, u16 base);
    void Mute(const json_io* msg, u16 base);
    void StartDualTones(const json_io* msg, u16 base);
    void StopDualTones(const json_io* msg, u16 base);
    void LoopTest(const json_io* msg, u16 base);
    // The calls of a channel, each naming its call by callId.
    void CreateChannel(const json_io* msg, u16 base);
    void InitializeChannel(const json_io* msg, u16 base);
    void OpenChannel(const json_io* msg, u16 base);
    void CloseChannel(const json_io* msg, u16 base);
    // The channel of the message's call; null (logged) when there is none.
    IAudioIoChannel* FindChannel(const char* mt, const json_io* msg, u16 base, int* callId);
    void Send(RemoteMessage* m, const char* title);
    void Register();

    IAudioIo* const audioIo;
    URemoteServicesMedia* const owner;
    char* startedDevice;
    // A device user of the audio service since the first message or the session side's arrival,
    // until the relay goes.
    bool registered;
    // What the client started and has not stopped; stopped when the relay goes.
    bool tonesStarted = false;
    bool loopTestOn = false;
    RemoteChannelRecords<IAudioIoChannel> channels;
    // The context of the executor's own queries: the service reads it as a session's query
    // context, so it is one (of no session and no application).
    QueryContext queryContext;
};
