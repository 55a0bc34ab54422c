#pragma once
// The one implementation of IAudioIo. Device lists and selections are in audio_io_devices.cpp,
// channels and the device start and stop in audio_io_channels.cpp, the frame work and the tones
// in audio_io_frame.cpp.
#include "audio/audioio/audio_io.h"
#include "audio/audioio/conference_mix.h"
#include "audio/audioio/tone_generator.h"
#include "media_io/selected_device_io.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/state/state_machine.h"

class AudioDeviceItem : public vstd::listElement<AudioDeviceItem> {
public:
    AudioDeviceItem(const char* id, const char* name, int type, unsigned capabilities, bool remote);
    ~AudioDeviceItem() override;

    char* id;
    char* name;
    int type;
    unsigned capabilities;
    u8 stale = 0;     // marked for removal during a list pass
    u8 selected = 0;  // reported as selected
    u8 hookStarted = 0;
    u8 remote;        // mirrored from the remote-services peer
};

struct AudioChannelSlot {
    IAudioIoChannel* channel;  // null: free
    u8 initialized, opened, active;
    int coder;
    u8 sc;
    int packetizationMs;
    unsigned rateIndex;  // 1: the codec runs at 16 kHz
};

// The close: ChannelsLeft waits for the last channel's ChannelDestroyed, PhoneClosing for the
// platform device's CloseAudioPhoneComplete, Closing for the posted calls and the device-event
// users; Closed has answered CloseAudioIoComplete.
enum class AudioIoState { Open, ChannelsLeft, PhoneClosing, Closing, Closed, Count };

constexpr StateTable<AudioIoState> audioIoStates = {
    {AudioIoState::Open, "Open", {AudioIoState::ChannelsLeft, AudioIoState::PhoneClosing, AudioIoState::Closing}},
    {AudioIoState::ChannelsLeft, "ChannelsLeft", {AudioIoState::PhoneClosing, AudioIoState::Closing}},
    {AudioIoState::PhoneClosing, "PhoneClosing", {AudioIoState::Closing}},
    {AudioIoState::Closing, "Closing", {AudioIoState::Closed}},
    {AudioIoState::Closed, "Closed", {}},
};

class AudioIo : public IAudioIo,
                public UAudioPhone,
                public AudioIoChannelService,
                private UPostedCalls {
public:
    static constexpr unsigned kRates[2] = {8000, 16000};
    static constexpr unsigned kLoopSamples = 16000;  // one second at 16 kHz

    AudioIo(IoMux* mux, IAudioPhone* phone, int frameSamples8k, MediaIoSettings* settings);
    ~AudioIo() override;

    // IDeviceIo
    void QueryDevices(void* context) override;
    void CleanRemoteDevices() override;
    const char* StartDevice(void* user, void* context, const char* deviceId, int deviceMode) override;
    void StopDevice(void* user, const char* deviceId) override;
    void SelectDevice(const char* app, const char* deviceId) override;
    void ChangeDevice(const char* app, const char* deviceId) override;
    const char* GetDeviceIo(const char* app) override;
    int GetDeviceIoType(const char* deviceId) override;
    void RemoteMediaIoDeviceAdded(const char* deviceId, int deviceType, unsigned capabilities,
                                  const char* deviceName) override;
    void RemoteMediaIoDeviceRemoved(const char* deviceId) override;
    void RemoteMediaIoQueryDevicesResult() override;
    UDeviceIoHelper* AddDeviceIoUser(UDeviceIo* user) override;
    void RemoveDeviceIoUser(UDeviceIo* user) override;

    // IAudioIo
    void Initialize(UAudioIo* user, UDeviceIo* deviceUser) override;
    void AudioExec(IAudioExec* exec) override;
    void StartMonitoring(const char* deviceId, int mode) override;
    void StopMonitoring(const char* deviceId) override;
    void StartHookDevice(const char* deviceId) override;
    void StopHookDevice(const char* deviceId) override;
    void SendHookKey(const char* deviceId, u8 key, u8 callId, const char* number, const char* name) override;
    void AcquireHookDevice(const char* deviceId) override;
    unsigned DeviceCapabilities(const char* deviceId) override;
    void Mute(bool microphone, bool speaker) override;
    void StartDualTones(unsigned toneFlags, unsigned toneCount, const DualTone* tones) override;
    void StopDualTones() override;
    void LoopTest(bool on) override;
    IAudioIoChannel* CreateChannel(UMediaIoChannel* user) override;
    void InitializeChannel(IAudioIoChannel* channel, int coder, bool sc, int packetizationMs) override;
    void ChannelOpened(IAudioIoChannel* channel) override;
    void ChannelClosed(IAudioIoChannel* channel) override;
    void ChannelDestroyed(IAudioIoChannel* channel) override;
    void Close(UAudioIo* user) override;
    void SetSelectionObserver(USelectionObserver* observer) override { selectionObserver = observer; }
    UHookDeviceHelper* AddHookDeviceUser(UHookDevice* user) override;
    void RemoveHookDeviceUser(UHookDevice* user) override;
    void HookKeyReceived(const char* deviceId, u8 key) override;
    void HookDeviceMsg(const char* deviceId, const char* msg) override;

    // UAudioPhone
    void AudioDeviceList(void* context) override;
    void CloseAudioPhoneComplete() override;

private:
    enum : unsigned { postedUpdateDsp, postedClose };

    // UPostedCalls
    void PostedCall(unsigned call) override;
    bool CloseReady() override { return !phone && !deviceUsers.first; }
    void FinalClose() override;

    // Close was called: nothing new starts the device.
    bool ShutDown() const { return !state.Is(AudioIoState::Open); }
    // Every move of the close goes through here and is logged.
    void MoveTo(AudioIoState to, const char* caller = __builtin_FUNCTION());

    AudioDeviceItem* FindItem(const char* id) const;
    SelectedDeviceIo* FindSelection(const char* deviceId) const;
    int PhoneDeviceIndex(const char* id) const;
    void ReadSelections();
    void WriteSelections();
    void ReportAdded(void* context, const AudioDeviceItem* item, bool allUsers);
    void ReportRemoved(const char* id, bool allUsers);
    void ReportListEnd(void* context);
    void RemoveRemoteItem(AudioDeviceItem* item, const char* caller);
    AudioChannelSlot* SlotOf(IAudioIoChannel* channel);
    bool DeviceNeeded() const { return anyActive || toneActive || loopActive; }
    void UpdateDsp(const AudioChannelSlot* skip);
    void InitializeSlot(AudioChannelSlot& slot, int flag);
    void PostUpdate();

    IoMux* const mux;
    IAudioPhone* phone;
    const unsigned frameSamples8k;
    MediaIoSettings* const settings;
    UAudioIo* user = nullptr;
    UDeviceIo* deviceUser = nullptr;
    USelectionObserver* selectionObserver = nullptr;

    char* currentDevice = nullptr;
    int deviceMode = 2;
    u8 started = 0;

    AudioChannelSlot* slots;
    unsigned slotsUsed = 0;
    unsigned slotCapacity = 16;

    u8 anyActive = 0;
    unsigned captureRateIndex = 0;
    unsigned playbackRateIndex = 0;
    u8 toneActive = 0;
    u8 loopActive = 0;
    u8 micMute = 0;
    u8 speakerMute = 0;

    vstd::list<AudioDeviceItem> items;
    vstd::list<SelectedDeviceIo> selections;
    vstd::list<UHookDeviceHelper> hookUsers;
    vstd::list<UDeviceIoHelper> deviceUsers;

    char* currentApp = nullptr;
    u8 ignoreSelectDevice = 0;
    u8 selectedRemoved = 0;
    StateMachine<AudioIoState> state;
    PostedCalls posts;

    // Frame work and tones.
    ToneGenerator tones;
    u8 loopRequested = 0;
    u8 loopApplied = 0;
    unsigned loopPosition = 0;
    i16 loopBuffer[kLoopSamples];
    i16 outgoing[AudioIoChannel::kReceiveCapacity];
    i16 mixed[AudioIoChannel::kReceiveCapacity];
    ConferenceMix mix;
};
