#include "audio/headset/headset_sdk_provider.h"

#include <cstdlib>

#include "audio/headset/headset_library.h"
#include "platform/app_bridge/ios_bridge.h"

HeadsetSdkProvider::HeadsetSdkProvider(const char* logName, std::span<const u16> vendorIds, const char* file,
                                       const char* traceVariable)
    : logName(logName), vendorIds(vendorIds), file(file), traceVariable(traceVariable)
{
}

void HeadsetSdkProvider::Initialize(UHeadsetProvider* u)
{
    user = u;
}

void HeadsetSdkProvider::UsbDevicesChanged(unsigned count, const char* const*, const u16* usbVendorIds, const u16*)
{
    bool present = false;
    for (unsigned i = 0; i < count; i++)
        for (u16 v : vendorIds) present = present || usbVendorIds[i] == v;
    if (loadAttempted || !present) return;
    if (traceVariable) setenv(traceVariable, "info", 1);
    std::string path = HeadsetBundlePath(file);
    ios_printf("%s Library path %s", logName, path.c_str());
    void* lib = HeadsetOpenLibrary(path);
    loadAttempted = true;
    if (!lib) {
        ios_printf("%s DLL Open failed", logName);
        return;
    }
    // Set before the SDK starts: its callbacks free what they were given through it.
    library = lib;
    StartSdk();
}

u16 HeadsetSdkProvider::GetHeadsetIds(const char* deviceName, u16* productId)
{
    return devices.Ids(deviceName, productId);
}

void HeadsetSdkProvider::WriteEvent(u8 kind)
{
    ring.Begin();
    ring.Put8(kind);
    Announce();
}

void HeadsetSdkProvider::WriteAttached(u8 kind, const HeadsetDeviceInfo& info)
{
    ring.Begin();
    ring.Put8(kind);
    HeadsetDevice::FromInfo(info).Write(ring);
    Announce();
}

void HeadsetSdkProvider::WriteDeviceId(u8 kind, u16 deviceId)
{
    ring.Begin();
    ring.Put8(kind);
    ring.Put16(deviceId);
    Announce();
}

void HeadsetSdkProvider::WriteRawHid(u8 kind, u16 deviceId, u16 usagePage, u16 usage, bool pressed)
{
    ring.Begin();
    ring.Put8(kind);
    ring.Put16(deviceId);
    ring.Put16(usagePage);
    ring.Put16(usage);
    ring.Put8(pressed ? 1 : 0);
    Announce();
}

void HeadsetSdkProvider::Announce()
{
    ring.Commit();
    if (user) user->EventsPending(this, false);
}

void HeadsetSdkProvider::ReadRawHid(u32 end)
{
    u16 id, page, usage;
    u8 pressed;
    if (ring.Get16(end, &id) && ring.Get16(end, &page) && ring.Get16(end, &usage) && ring.Get8(end, &pressed) &&
        devices.Find(id))
        ios_printf("%s.%u ButtonInDataRawHid %04x %04x %u", logName, id, page, usage, pressed);
}

void HeadsetSdkProvider::ListDevice(const HeadsetDevice& r)
{
    if (!devices.Find(r.deviceId) && !devices.Insert(r))
        ios_printf("%s.%u DeviceAttached ignored, %u devices listed", logName, r.deviceId, HeadsetDeviceList::capacity);
}

void HeadsetSdkProvider::DeviceRemoved(u16 deviceId)
{
    HeadsetDevice* d = devices.Find(deviceId);
    if (!d) return;
    ios_printf("%s.%u DeviceRemoved %s %s", logName, deviceId, d->secondText, d->name);
    devices.Remove(d);
}

void HeadsetSdkProvider::Key(const HeadsetDevice& d, u8 key)
{
    if (user) user->HookKeyReceived(d.name, key);
}

void HeadsetSdkProvider::LogDrops()
{
    u32 dropped = ring.Dropped();
    if (dropped == droppedLogged) return;
    ios_printf("%s %u events dropped, event ring full", logName, dropped - droppedLogged);
    droppedLogged = dropped;
}

void HeadsetSdkProvider::CloseLibrary()
{
    if (library) {
        ios_printf("%s Uninitialize done", logName);
        dlclose(library);
        library = nullptr;
    }
    if (user) user->CloseHeadsetProviderComplete(this);
}
