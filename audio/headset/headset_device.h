#pragma once
// One attached headset as a vendor SDK reported it, and the providers' list of them: ordered by
// name length, longest first, so that the first name found in an audio device's name is the most
// specific one.
#include "audio/headset/headset_device_info.h"
#include "audio/headset/headset_event_ring.h"
#include "sdk/common/base/types.h"

// Flags: three properties of the SDK's record (only logged), then the call-control state.
enum : u16 {
    HEADSET_FIRST_PROPERTY = 0x0002,
    HEADSET_SECOND_PROPERTY = 0x0004,
    HEADSET_CONNECTION_KIND_1 = 0x0008,
    HEADSET_OFF_HOOK = 0x0010,
    HEADSET_MUTED = 0x0020,
    HEADSET_RINGER = 0x0040,
    HEADSET_HOLD = 0x0080,
    HEADSET_ONLINE = 0x0100,
    HEADSET_REPORTING = 0x0200,  // Jabra: the device's own log on; Yealink: told about the calls
};

struct HeadsetDevice {
    u16 deviceId;
    u16 productId;
    u16 vendorId;
    char name[512];
    char secondText[512];
    u16 errorStatus;
    u16 flags;
    u64 connectionId;
    u16 parentDeviceId;

    static HeadsetDevice FromInfo(const HeadsetDeviceInfo& info);
    // The items of a device-attached event, after its kind byte.
    void Write(HeadsetEventRing& ring) const;
    bool Read(HeadsetEventRing& ring, u32 end);
};

class HeadsetDeviceList {
public:
    static constexpr u32 capacity = 16;

    u32 Count() const { return count; }
    HeadsetDevice& At(u32 i) { return devices[i]; }
    HeadsetDevice* Find(u16 deviceId);
    // The first device whose second text is text (Plantronics: its path); null when none.
    HeadsetDevice* FindSecondText(const char* text);
    // The first device whose name occurs in text; null when none (or text is empty).
    HeadsetDevice* FindIn(const char* text);
    // Placed after every device whose name is at least as long; null when the list is full.
    HeadsetDevice* Insert(const HeadsetDevice& d);
    void Remove(HeadsetDevice* d);
    // The vendor id of the device FindIn finds, with its product id; 0 when none.
    u16 Ids(const char* deviceName, u16* productId);

private:
    u32 count = 0;
    HeadsetDevice devices[capacity];
};
