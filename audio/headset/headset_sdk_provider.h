#pragma once
// What the providers over a vendor SDK library share: the library opened from the bundle when
// the vendor's USB device appears, the user, the devices the SDK reported, the hook device, and
// the events its callbacks write from the SDK's threads (with the writers of the events whose
// items the vendors share) for the core thread to serve.
#include <span>

#include "audio/headset/headset_device.h"
#include "audio/headset/headset_event_ring.h"
#include "audio/headset/headset_provider.h"

class HeadsetSdkProvider : public IHeadsetProvider {
public:
    void Initialize(UHeadsetProvider* user) override;
    // Loads the library (once only) when one of the vendor's ids is among the devices.
    void UsbDevicesChanged(unsigned count, const char* const* names, const u16* vendorIds, const u16* productIds) override;
    u16 GetHeadsetIds(const char* deviceName, u16* productId) override;

    // Written by the callbacks, read by ProcessEvents (public for the fuzz target).
    HeadsetEventRing ring;

protected:
    // logName: the first word of every log line; the library is file in the bundle, its trace
    // level set through the environment variable traceVariable (null: none). vendorIds outlive
    // the provider.
    HeadsetSdkProvider(const char* logName, std::span<const u16> vendorIds, const char* file, const char* traceVariable);

    // After the library opened (library set): the SDK's set-up.
    virtual void StartSdk() = 0;

    // Callback side (SDK threads): an event of the given kind with the items the vendors share.
    void WriteEvent(u8 kind);
    void WriteAttached(u8 kind, const HeadsetDeviceInfo& info);
    void WriteDeviceId(u8 kind, u16 deviceId);
    void WriteRawHid(u8 kind, u16 deviceId, u16 usagePage, u16 usage, bool pressed);
    // Commits what was put since ring.Begin() and tells the user.
    void Announce();

    // Core side.
    void ReadRawHid(u32 end);
    // Lists the record unless its id is listed (a 17th is left out with a log line).
    void ListDevice(const HeadsetDevice& r);
    void DeviceRemoved(u16 deviceId);
    void Key(const HeadsetDevice& d, u8 key);
    // Logs how many events were dropped since the last call.
    void LogDrops();
    // Closes the library after uninitialize (library null), then the user hears of the close.
    void CloseLibrary();

    const char* const logName;
    UHeadsetProvider* user = nullptr;
    void* library = nullptr;
    HeadsetDeviceList devices;
    char hookDevice[1024] = {};
    bool loadAttempted = false;

private:
    const std::span<const u16> vendorIds;
    const char* const file;
    const char* const traceVariable;
    u32 droppedLogged = 0;
};
