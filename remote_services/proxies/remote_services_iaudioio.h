#pragma once
// The audio proxy of the in-session role: an IAudioIo whose device, hook, mute, tone and channel
// calls become "IAudioIo" and "IAudioIoChannel" messages to the peer, and which mirrors the
// peer's devices and hook events ("UAudioIo" messages) into the local IAudioIo. While the remote
// client is absent nothing is sent and the peer's events are not heard; when it goes, its
// devices leave the local service.
//
// A channel is announced to the peer by the (id, callId) of its call's audio media: a channel
// made before its media proxy has an id waits for SetUMediaIoChannel.
#include "audio/audioio/audio_io.h"
#include "remote_services/proxies/remote_device_mirror.h"
#include "remote_services/proxies/remote_proxy_channel.h"
#include "remote_services/remote_services_proxy_if.h"
#include "sdk/common/loop/posted_calls.h"

class IoMux;
class RemoteMessage;

// One channel of the proxy: its calls become messages naming it by id and callId; it carries no
// audio (the peer ties its own channel to its own media).
class RemoteServicesIAudioIoChannel : public IAudioIoChannel,
                                      public RemoteProxyChannel,
                                      public vstd::listElement<RemoteServicesIAudioIoChannel> {
public:
    using RemoteProxyChannel::RemoteProxyChannel;

    void Open() override;
    void RtpRecv(const u8*, size_t, u32, int, bool) override {}
    // Also leaves the proxy's list: only the user deletes the channel. A closed channel sends
    // nothing more.
    void Close() override;
    void Initialize(int, bool, int, unsigned, unsigned, unsigned, unsigned, int) override {}
    bool ReceiveFrame() override { return false; }
    const i16* GetReceiveSamples() override { return nullptr; }
    const i16* GetReceiveSamplesCodecRate() override { return nullptr; }
    void SendFrame(const i16*) override {}
};

class RemoteServicesIAudioIo : public IRemoteServicesIAudioIo, private UPostedCalls {
public:
    RemoteServicesIAudioIo(IoMux* loop, IAudioIo* local, URemoteServicesMedia* owner, IInstanceLog* log);
    ~RemoteServicesIAudioIo() override;

    // IDeviceIo
    void QueryDevices(void* context) override;
    // The id asked for: the peer picks the device.
    const char* StartDevice(void* user, void* context, const char* deviceId, int deviceMode) override;
    void StopDevice(void* user, const char* deviceId) override;
    const char* GetDeviceIo(const char* app) override { return local->GetDeviceIo(app); }
    int GetDeviceIoType(const char* deviceId) override;

    // IAudioIo
    void Initialize(UAudioIo*, UDeviceIo*) override {}
    void AudioExec(IAudioExec*) override {}
    void StartMonitoring(const char*, int) override {}
    void StopMonitoring(const char*) override {}
    // Also on the local service.
    void StartHookDevice(const char* deviceId) override;
    void StopHookDevice(const char* deviceId) override;
    void SendHookKey(const char* deviceId, u8 key, u8 callId, const char* number, const char* name) override;
    void AcquireHookDevice(const char* deviceId) override;
    unsigned DeviceCapabilities(const char* deviceId) override { return local->DeviceCapabilities(deviceId); }
    void Mute(bool microphone, bool speaker) override;
    void StartDualTones(unsigned toneFlags, unsigned toneCount, const DualTone* tones) override;
    void StopDualTones() override;
    void LoopTest(bool on) override;
    IAudioIoChannel* CreateChannel(UMediaIoChannel* user) override;
    void InitializeChannel(IAudioIoChannel* channel, int coder, bool sc, int packetizationMs) override;
    void ChannelOpened(IAudioIoChannel*) override {}
    void ChannelClosed(IAudioIoChannel*) override {}
    void ChannelDestroyed(IAudioIoChannel*) override {}
    // Closes every channel; CloseAudioIoComplete follows from a later loop pass.
    void Close(UAudioIo* user) override;
    void SetSelectionObserver(USelectionObserver*) override {}
    // Hook events reach the users of the local service.
    UHookDeviceHelper* AddHookDeviceUser(UHookDevice*) override { return nullptr; }
    void RemoveHookDeviceUser(UHookDevice*) override {}
    void HookKeyReceived(const char*, u8) override {}
    void HookDeviceMsg(const char*, const char*) override {}

    // The audio media proxy of a call has its id (user: RemoteCallUser of the call's owner):
    // the first of the user's channels still without one takes it and is announced.
    void SetUMediaIoChannel(const void* user, int id) override;

    // "UAudioIo" messages, and the remote client's presence.
    void Message(const char* mt, json_io* msg, u16 base) override;
    void RemoteClientConnected(URemoteServicesConnection* connection) override;
    void RemoteClientDisconnected() override;

    const RemoteDeviceMirror& Devices() const { return devices; }

private:
    void PostedCall(unsigned) override {}
    void FinalClose() override;
    void DeviceMessage(const char* mt, const char* deviceId);
    // The peer's hook events.
    void PeerHookDeviceMsg(const json_io* msg, u16 base);
    void PeerHookKeyReceived(const json_io* msg, u16 base);
    void AnnounceChannel(RemoteServicesIAudioIoChannel* channel);
    void Send(RemoteMessage* m, const char* title);

    IAudioIo* const local;
    URemoteServicesMedia* const owner;
    IInstanceLog* const log;
    URemoteServicesConnection* connection;
    UAudioIo* user;
    RemoteDeviceMirror devices;
    vstd::list<RemoteServicesIAudioIoChannel> channels;
    PostedCalls posts;
};
