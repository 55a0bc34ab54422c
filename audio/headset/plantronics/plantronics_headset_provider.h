#pragma once
// Plantronics headsets through the Spokes SDK framework, loaded from the bundle once a USB device
// of one of the vendor's ids is present. The application's calls are told to the SDK's call
// command; the SDK's call-state events (buttons at the headset, headsets arriving and leaving)
// come back on its own threads, are queued by the sinks and become hook keys on the core thread.
#include "audio/headset/headset_sdk_provider.h"
#include "audio/headset/plantronics/plantronics_objects.h"
#include "audio/headset/plantronics/plantronics_sdk.h"

class PlantronicsHeadsetProvider : public HeadsetSdkProvider {
public:
    static constexpr u16 vendorIds[] = {0x047F, 0x04CC, 0x095D};
    // Of a device the SDK announced, until its device object tells another.
    static constexpr u16 defaultVendorId = 0x047F;

    struct CallSlot {
        u32 callId;
        u8 own;  // the application's call (SendHookKey took the slot)
        u8 state;
    };

    // The one event kind in the ring: a call-state change.
    enum : u8 { EV_CALL_STATE = 0 };

    PlantronicsHeadsetProvider();
    ~PlantronicsHeadsetProvider() override;

    void StartHookDevice(const char* deviceName) override;
    void StopHookDevice(const char* deviceName) override;
    void SendHookKey(const char* deviceName, u8 key, u8 callId, const char* number, const char* name) override;
    void Mute(bool on) override;
    void Close() override;
    void ProcessEvents() override;

    // Sink side (SDK threads): a call-state change into the ring, then the user is told.
    void WriteCallState(int deviceState, int eventKind, int callId, const wchar_t* path);

    static PlantronicsHeadsetProvider* instance;

private:
    void StartSdk() override;
    void CallStateChanged(const char* path, u8 deviceState, u8 eventKind, u32 callId);
    // The name of the active device when its path is path: into the listed device d, else into
    // activeName.
    void ReadActiveDevice(const char* path, HeadsetDevice* d, char* activeName, size_t cap);
    void DeviceArrived(const char* path, ISpokesDevice* device, char* activeName, size_t cap);
    CallSlot& CallSlotForCallId(u32 callId, u8 own);
    void SetActive(const char* deviceName, bool on);
    void CallCommandFailed(const char* what, int code);
    void SetContact(const char* number, const char* name);

    CallSlot slots[4] = {};
    bool muted = false;
    ISpokesSessionManager* sessionManager = nullptr;
    ISpokesSession* session = nullptr;
    ISpokesCallCommand* callCommand = nullptr;
    PlantronicsCall call;
    PlantronicsContact contact;
    PlantronicsSessionManagerEvents sessionManagerEvents;
    PlantronicsCallEvents callEvents;
};
