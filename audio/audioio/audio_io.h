#pragma once
// The audio device service (IAudioIo): reports the Mac's audio devices and those mirrored from
// a remote-services peer, keeps each application's selected device, relays headset hook keys,
// creates the per-call codec channels, runs the platform device exactly while a channel is
// active, a tone plays or the loop test is on, and once per frame mixes the channels and plays
// the tones. It is the platform device's user (UAudioPhone). Core thread only.
#include "audio/audio_io_channel.h"
#include "audio/audioio/dual_tone.h"
#include "audio/coreaudio/audio_phone.h"
#include "media_io/device_io.h"

class IoMux;
class IAudioIo;
struct MediaIoSettings;

class UAudioIo {
public:
    // The service has closed; the owner may delete it.
    virtual void CloseAudioIoComplete() = 0;

protected:
    ~UAudioIo() = default;
};

// A user of the headset hook events; every event goes to every user in registration order.
class UHookDevice {
public:
    virtual void HookDeviceMsg(IAudioIo* io, const char* deviceId, const char* msg) {}
    virtual void HookKeyReceived(IAudioIo* io, const char* deviceId, u8 key) {}
    virtual void HookDeviceReserved1(IAudioIo* io, const char* deviceId) {}
    virtual void HookDeviceReserved2(IAudioIo* io, const char* deviceId) {}

protected:
    ~UHookDevice() = default;
};

class UHookDeviceHelper : public vstd::listElement<UHookDeviceHelper> {
public:
    explicit UHookDeviceHelper(UHookDevice* user) : user(user) {}
    UHookDevice* const user;  // not owned
};

// Told about selection changes; nothing in the system sets one, so the service keeps the
// pointer only.
class USelectionObserver;

class IAudioIo : public IDeviceIo, public UAudioExec {
public:
    // phone: the platform device, or null when the devices are remote.
    static IAudioIo* Create(IoMux* mux, IAudioPhone* phone, int frameSamples8k, MediaIoSettings* settings);

    virtual ~IAudioIo() {}
    virtual void Initialize(UAudioIo* user, UDeviceIo* deviceUser) = 0;
    void AudioExec(IAudioExec* exec) override = 0;
    virtual void StartMonitoring(const char* deviceId, int mode) = 0;
    virtual void StopMonitoring(const char* deviceId) = 0;
    virtual void StartHookDevice(const char* deviceId) = 0;
    virtual void StopHookDevice(const char* deviceId) = 0;
    virtual void SendHookKey(const char* deviceId, u8 key, u8 callId, const char* number, const char* name) = 0;
    virtual void AcquireHookDevice(const char* deviceId) = 0;
    virtual unsigned DeviceCapabilities(const char* deviceId) = 0;
    virtual void Mute(bool microphone, bool speaker) = 0;
    virtual void StartDualTones(unsigned toneFlags, unsigned toneCount, const DualTone* tones) = 0;
    virtual void StopDualTones() = 0;
    virtual void LoopTest(bool on) = 0;
    virtual IAudioIoChannel* CreateChannel(UMediaIoChannel* user) = 0;
    virtual void InitializeChannel(IAudioIoChannel* channel, int coder, bool sc, int packetizationMs) = 0;
    virtual void ChannelOpened(IAudioIoChannel* channel) = 0;
    virtual void ChannelClosed(IAudioIoChannel* channel) = 0;
    virtual void ChannelDestroyed(IAudioIoChannel* channel) = 0;
    // Closes once no channel is left; CloseAudioIoComplete follows from a later loop pass.
    virtual void Close(UAudioIo* user) = 0;
    virtual void SetSelectionObserver(USelectionObserver* observer) = 0;
    virtual UHookDeviceHelper* AddHookDeviceUser(UHookDevice* user) = 0;
    virtual void RemoveHookDeviceUser(UHookDevice* user) = 0;
    virtual void HookKeyReceived(const char* deviceId, u8 key) = 0;
    virtual void HookDeviceMsg(const char* deviceId, const char* msg) = 0;
};
