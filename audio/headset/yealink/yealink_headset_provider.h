#pragma once
// Yealink headsets through the Yealink USB SDK library, loaded from the bundle once a Yealink USB
// device is present. Each call of the application is told to the headset with the SDK's call
// functions under an SDK call id; the headset's call actions and keypad keys come back as hook
// keys. The SDK's callbacks only queue events (their own threads); all else runs on the core thread.
#include <atomic>

#include "audio/headset/headset_sdk_provider.h"
#include "audio/headset/yealink/yealink_sdk.h"

class YealinkHeadsetProvider : public HeadsetSdkProvider {
public:
    static constexpr u16 vendorId = 0x6993;

    struct CallSlot {
        u32 callKey;
        u8 state;
        int sdkCallId;
        char number[256];
        char name[256];
        YealinkContact contact;  // points at name and number
    };

    // Event kinds in the ring.
    enum : u8 {
        EV_FIRST_SCAN = 1,
        EV_ATTACHED,
        EV_REMOVED,
        EV_RAW_HID,
        EV_TRANSLATED,
        EV_PAIRING_LIST,
        EV_CALL_ACTION,
        EV_DIAL_NUMBER,
    };

    YealinkHeadsetProvider();
    ~YealinkHeadsetProvider() override;

    void StartHookDevice(const char* deviceName) override;
    void StopHookDevice(const char* deviceName) override;
    void SendHookKey(const char* deviceName, u8 key, u8 callId, const char* number, const char* name) override;
    void Mute(bool on) override;
    void Close() override;
    void ProcessEvents() override;

    static YealinkHeadsetProvider* instance;

private:
    void StartSdk() override;
    void HandleEvent(u32 end);
    // The attached records to examine: min(filled, the SDK's number, 16); the count is returned.
    int QueryDevices(HeadsetDeviceInfo* infos);
    void FreeDevices(HeadsetDeviceInfo* infos, int count);
    void FirstScanDone();
    void DeviceAttached(const HeadsetDevice& r);
    void Button(u16 deviceId, int sdkCallId, u8 input);
    void CallAction(u16 deviceId, int sdkCallId, u8 action);
    void LogPairingList(u16 deviceId);
    CallSlot& CallSlotForCallId(int sdkCallId);
    CallSlot& CallSlotForKey(u8 callId, const char* number, const char* name);
    void SetActive(const char* deviceName, bool on);
    int CallFunction(const char* fn, u16 deviceId, const CallSlot& slot);
    int CallFunctionWithContact(const char* fn, u16 deviceId, CallSlot& slot);

    static void OnFirstScanDone();
    static void OnDeviceAttached(HeadsetDeviceInfo info);
    static void OnDeviceRemoved(unsigned short deviceId);
    static void OnButtonRawHid(unsigned short deviceId, unsigned short usagePage, unsigned short usage, bool pressed);
    static void OnButtonTranslated(unsigned short deviceId, unsigned char input, bool pressed);
    static void OnButtonTranslatedWithCid(unsigned short deviceId, int callId, unsigned char input, bool pressed);
    static void OnSdkLog(unsigned short deviceId, const char* text);
    static void OnPairingList(unsigned short deviceId, HeadsetPairingList* list);
    static void OnCallAction(unsigned short deviceId, int callId, unsigned char action);
    static void OnDialNumChanged(unsigned short deviceId, int callId, char* number);
    static void WriteTranslated(unsigned short deviceId, int callId, unsigned char input, bool pressed);

    CallSlot slots[2];
    bool muted = false;
    // Set before the translated buttons with call id are registered: the first callback then stops.
    std::atomic<bool> withCallIds{false};
};
