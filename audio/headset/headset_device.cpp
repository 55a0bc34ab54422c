#include "audio/headset/headset_device.h"

#include <cstring>

#include "audio/headset/headset_text.h"

HeadsetDevice HeadsetDevice::FromInfo(const HeadsetDeviceInfo& info)
{
    HeadsetDevice d = {};
    d.deviceId = info.deviceId;
    d.productId = info.productId;
    d.vendorId = info.vendorId;
    HeadsetCopyText(d.name, sizeof(d.name), info.name);
    HeadsetCopyText(d.secondText, sizeof(d.secondText), info.secondText);
    d.errorStatus = (u16)info.errorStatus;
    if (info.firstProperty) d.flags |= HEADSET_FIRST_PROPERTY;
    if (info.secondProperty) d.flags |= HEADSET_SECOND_PROPERTY;
    if (info.connectionKind == 1) d.flags |= HEADSET_CONNECTION_KIND_1;
    d.connectionId = info.connectionId;
    d.parentDeviceId = info.parentDeviceId;
    return d;
}

void HeadsetDevice::Write(HeadsetEventRing& ring) const
{
    ring.Put16(deviceId);
    ring.Put16(productId);
    ring.Put16(vendorId);
    ring.PutText(name);
    ring.PutText(secondText);
    ring.Put16(errorStatus);
    ring.Put16(flags);
    ring.Put64(connectionId);
    ring.Put16(parentDeviceId);
}

bool HeadsetDevice::Read(HeadsetEventRing& ring, u32 end)
{
    return ring.Get16(end, &deviceId) && ring.Get16(end, &productId) && ring.Get16(end, &vendorId) &&
           ring.GetText(end, name, sizeof(name)) && ring.GetText(end, secondText, sizeof(secondText)) &&
           ring.Get16(end, &errorStatus) && ring.Get16(end, &flags) && ring.Get64(end, &connectionId) &&
           ring.Get16(end, &parentDeviceId);
}

HeadsetDevice* HeadsetDeviceList::Find(u16 deviceId)
{
    for (u32 i = 0; i < count; i++)
        if (devices[i].deviceId == deviceId) return &devices[i];
    return nullptr;
}

HeadsetDevice* HeadsetDeviceList::FindSecondText(const char* text)
{
    for (u32 i = 0; i < count; i++)
        if (strcmp(devices[i].secondText, text) == 0) return &devices[i];
    return nullptr;
}

HeadsetDevice* HeadsetDeviceList::FindIn(const char* text)
{
    for (u32 i = 0; i < count; i++)
        if (HeadsetNameIn(devices[i].name, text)) return &devices[i];
    return nullptr;
}

HeadsetDevice* HeadsetDeviceList::Insert(const HeadsetDevice& d)
{
    if (count == capacity) return nullptr;
    size_t len = strlen(d.name);
    u32 at = 0;
    while (at < count && strlen(devices[at].name) >= len) at++;
    memmove(&devices[at + 1], &devices[at], (count - at) * sizeof(HeadsetDevice));
    devices[at] = d;
    count++;
    return &devices[at];
}

void HeadsetDeviceList::Remove(HeadsetDevice* d)
{
    u32 at = (u32)(d - devices);
    memmove(&devices[at], &devices[at + 1], (count - at - 1) * sizeof(HeadsetDevice));
    count--;
}

u16 HeadsetDeviceList::Ids(const char* deviceName, u16* productId)
{
    HeadsetDevice* d = FindIn(deviceName);
    if (!d) return 0;
    *productId = d->productId;
    return d->vendorId;
}
