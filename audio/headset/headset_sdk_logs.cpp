#include "audio/headset/headset_sdk_logs.h"

#include <cstdio>

#include "audio/headset/headset_call_state.h"
#include "platform/app_bridge/ios_bridge.h"

u32 HeadsetFeatureMask(const unsigned* features, unsigned count)
{
    u32 mask = 0;
    for (unsigned i = 0; features && i < count; i++)
        if (features[i] >= 1000 && features[i] <= 1031) mask |= 1u << (features[i] - 1000);
    return mask;
}

void HeadsetLogSettings(const char* logName, u16 id, const HeadsetSettings& s)
{
    for (unsigned i = 0; s.settings && i < s.count; i++) {
        const HeadsetSetting& e = s.settings[i];
        char value[16];
        const char* text = value;
        if (e.kind == 1) text = e.value ? (const char*)e.value : "";
        else snprintf(value, sizeof(value), "%u", e.value ? *(const unsigned char*)e.value : 0u);
        ios_printf("%s.%u DeviceSettings %s %s/%s=%s", logName, id, e.identifier ? e.identifier : "", e.group ? e.group : "",
                   e.name ? e.name : "", text);
    }
}

void HeadsetLogPairingList(const char* logName, u16 id, const HeadsetPairingList& list)
{
    ios_printf("%s.%u PairingList %u %u", logName, id, list.count, (unsigned)list.second);
    for (unsigned i = 0; list.entries && i < list.count; i++) {
        const HeadsetPairedEntry& e = list.entries[i];
        const unsigned char* a = e.address;
        ios_printf("%s.%u PairingList[%u] %u %02x%02x%02x%02x%02x%02x %s", logName, id, i, e.status, a[0], a[1], a[2],
                   a[3], a[4], a[5], e.name ? e.name : "");
    }
}

void HeadsetLogNoFreeSlot(const char* logName, long id, u8 state0, u8 state1)
{
    ios_printf("%s %li GetCurrentCall failed, no free call slot %s %s", logName, id, HeadsetCallStateName(state0),
               HeadsetCallStateName(state1));
}
