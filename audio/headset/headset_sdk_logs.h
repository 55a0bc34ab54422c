#pragma once
// What the Jabra and Yealink providers read and log alike from their SDKs' records.
#include "audio/headset/headset_device.h"
#include "audio/headset/headset_device_info.h"

// Bit f - 1000 for every feature number f from 1000 to 1031.
u32 HeadsetFeatureMask(const unsigned* features, unsigned count);
// "%s.%u DeviceSettings %s %s/%s=%s" per setting: a text for kind 1, else its first value byte.
void HeadsetLogSettings(const char* logName, u16 deviceId, const HeadsetSettings& settings);
// "%s.%u PairingList %u %u", then a line per entry.
void HeadsetLogPairingList(const char* logName, u16 deviceId, const HeadsetPairingList& list);

// The first free slot; with none: "%s %li GetCurrentCall failed, no free call slot %s %s" (the
// states of the first two), every slot freed, slot 0.
void HeadsetLogNoFreeSlot(const char* logName, long id, u8 state0, u8 state1);
template <class Slot, size_t N>
Slot& HeadsetFreeSlot(Slot (&slots)[N], const char* logName, long id)
{
    static_assert(N >= 2);
    for (Slot& s : slots)
        if (s.state == 0) return s;
    HeadsetLogNoFreeSlot(logName, id, slots[0].state, slots[1].state);
    for (Slot& s : slots) s.state = 0;
    return slots[0];
}

// The first scan's list against the listed devices: listed ones not among the count records go
// (none when count is negative), records not listed come.
template <class Removed, class Attached>
void HeadsetFirstScan(HeadsetDeviceList& devices, const HeadsetDeviceInfo* infos, int count, Removed removed,
                      Attached attached)
{
    if (count >= 0) {
        for (u32 i = devices.Count(); i-- > 0;) {
            bool present = false;
            for (int q = 0; q < count; q++) present = present || infos[q].deviceId == devices.At(i).deviceId;
            if (!present) removed(devices.At(i).deviceId);
        }
    }
    for (int q = 0; q < count; q++)
        if (!devices.Find(infos[q].deviceId)) attached(HeadsetDevice::FromInfo(infos[q]));
}
