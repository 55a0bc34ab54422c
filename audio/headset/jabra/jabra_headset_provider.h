#pragma once
// Jabra headsets through the Jabra SDK library, loaded from the bundle once a Jabra USB device is
// present. The SDK's callbacks only queue events (their own threads); the events, the call state
// mirrored to the hook device and every other SDK call run on the core thread.
#include "audio/headset/headset_sdk_provider.h"

class JabraHeadsetProvider : public HeadsetSdkProvider {
public:
    static constexpr u16 vendorId = 0x0B0E;

    struct CallSlot {
        u8 callId;
        u8 state;
    };

    // Event kinds in the ring.
    enum : u8 { EV_FIRST_SCAN = 1, EV_ATTACHED, EV_REMOVED, EV_RAW_HID, EV_TRANSLATED, EV_PAIRING_LIST };

    JabraHeadsetProvider();
    ~JabraHeadsetProvider() override;

    void StartHookDevice(const char* deviceName) override;
    void StopHookDevice(const char* deviceName) override;
    void SendHookKey(const char* deviceName, u8 key, u8 callId, const char* number, const char* name) override;
    void Mute(bool on) override;
    void Close() override;
    void ProcessEvents() override;

    // The SDK's callbacks carry no context: they reach the provider through this.
    static JabraHeadsetProvider* instance;

private:
    void StartSdk() override;
    void HandleEvent(u32 end);
    void FirstScanDone();
    void DeviceAttached(const HeadsetDevice& r);
    void Button(u16 deviceId, u8 input, bool pressed);
    void LogPairingList(u16 deviceId);
    void SetActive(const char* deviceName, bool on);
    const char* CodeText(unsigned code);
    const char* ErrorText(unsigned status);
    bool Supported(const char* fn, u16 deviceId);
    unsigned Set(const char* fn, u16 deviceId, bool on);

    static void OnFirstScanDone();
    static void OnDeviceAttached(HeadsetDeviceInfo info);
    static void OnDeviceRemoved(unsigned short deviceId);
    static void OnButtonRawHid(unsigned short deviceId, unsigned short usagePage, unsigned short usage, bool pressed);
    static void OnButtonTranslated(unsigned short deviceId, unsigned char input, bool pressed);
    static void OnDevLog(unsigned short deviceId, char* text);
    static void OnPairingList(unsigned short deviceId, HeadsetPairingList* list);

    CallSlot slots[2] = {};
    bool muted = false;
};
