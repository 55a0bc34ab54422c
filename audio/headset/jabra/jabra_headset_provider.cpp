#include "audio/headset/jabra/jabra_headset_provider.h"

#include <cstring>

#include "audio/headset/headset_call_state.h"
#include "audio/headset/headset_library.h"
#include "audio/headset/headset_sdk_logs.h"
#include "audio/headset/headset_text.h"
#include "audio/headset/jabra/jabra_sdk.h"
#include "platform/app_bridge/ios_bridge.h"

#define JABRA(fn) HeadsetSymbol<decltype(&fn)>(library, #fn)

JabraHeadsetProvider* JabraHeadsetProvider::instance = nullptr;

namespace {

const char* InputName(u8 input)
{
    static const char* const names[] = {
        "Undefined", "OffHook", "Mute", "Flash", "Redial", "Key0", "Key1", "Key2", "Key3", "Key4", "Key5", "Key6",
        "Key7", "Key8", "Key9", "KeyStar", "KeyPound", "KeyClear", "Online", "SpeedDial", "VoiceMail", "LineBusy",
        "RejectCall", "OutOfRange", "PseudoOffHook", "Button1", "Button2", "Button3", "VolumeUp", "VolumeDown",
        "FireAlarm", "JackConnection", "QDConnection", "HeadsetConnection"};
    return input < sizeof(names) / sizeof(names[0]) ? names[input] : "";
}

// A code the library could not answer because it lacks the function.
constexpr unsigned missingFunction = 0xFFFFFFFF;

}  // namespace

JabraHeadsetProvider::JabraHeadsetProvider() : HeadsetSdkProvider("JABRA", {&vendorId, 1}, "libjabra.dylib", "LIBJABRA_TRACE_LEVEL")
{
    instance = this;
}

JabraHeadsetProvider::~JabraHeadsetProvider()
{
    if (instance == this) instance = nullptr;
}

void JabraHeadsetProvider::StartSdk()
{
    char version[1024];
    version[0] = 0;
    unsigned code = missingFunction;
    if (auto f = JABRA(Jabra_GetVersion)) code = f(version, sizeof(version));
    version[sizeof(version) - 1] = 0;
    ios_printf("%s Library version %s %s", logName, CodeText(code), version);
    if (auto f = JABRA(Jabra_SetAppID)) f("velm");
    auto init = JABRA(Jabra_InitializeV2);
    if (!init || !init(OnFirstScanDone, OnDeviceAttached, OnDeviceRemoved, OnButtonRawHid, OnButtonTranslated, false,
                       nullptr))
        ios_printf("%s Initialize failed", logName);
    if (auto f = JABRA(Jabra_RegisterDevLogCallback)) f(OnDevLog);
    if (auto f = JABRA(Jabra_ConfigureLogging)) {
        f(2, 1);
        f(1, 1);
        f(0, 1);
    }
    if (auto f = JABRA(Jabra_RegisterPairingListCallback)) f(OnPairingList);
}

void JabraHeadsetProvider::StartHookDevice(const char* deviceName)
{
    SetActive(hookDevice, false);
    HeadsetCopyText(hookDevice, sizeof(hookDevice), deviceName);
    HeadsetDevice* d = devices.FindIn(hookDevice);
    if (!d) return;
    u16 id = d->deviceId;
    ios_printf("%s.%u StartHookDevice %s", logName, id, hookDevice);
    HeadsetDeviceInfo infos[HeadsetDeviceList::capacity];
    int count = (int)HeadsetDeviceList::capacity;
    auto query = JABRA(Jabra_GetAttachedJabraDevices);
    if (query) {
        query(&count, infos);
        if (count > (int)HeadsetDeviceList::capacity) count = (int)HeadsetDeviceList::capacity;
        for (int i = 0; i < count; i++)
            if (infos[i].deviceId == id) DeviceAttached(HeadsetDevice::FromInfo(infos[i]));
        if (auto f = JABRA(Jabra_FreeDeviceInfo))
            for (int i = 0; i < count; i++) f(infos[i]);
    }
    SetActive(hookDevice, true);
}

void JabraHeadsetProvider::StopHookDevice(const char*)
{
    SetActive(hookDevice, false);
    hookDevice[0] = 0;
}

void JabraHeadsetProvider::SendHookKey(const char*, u8 key, u8 callId, const char*, const char*)
{
    CallSlot* slot = nullptr;
    for (CallSlot& s : slots)
        if (!slot && s.state != CS_NONE && s.callId == callId) slot = &s;
    for (CallSlot& s : slots)
        if (!slot && s.state == CS_NONE) slot = &s;
    if (!slot) {
        ios_printf("%s %u SendHookKey %s failed, no free call slot %s %s", logName, callId, HeadsetKeyName(key),
                   HeadsetCallStateName(slots[0].state), HeadsetCallStateName(slots[1].state));
        slots[0].state = slots[1].state = CS_NONE;
        slot = &slots[0];
    }
    slot->callId = callId;
    ios_printf("%s %u SendHookKey %s %s", logName, callId, HeadsetKeyName(key), HeadsetCallStateName(slot->state));
    u8& st = slot->state;
    switch (key) {
    case KEY_DISC:
    case KEY_ONHOOK: st = CS_NONE; break;
    case KEY_OFFHOOK:
        if (st == CS_NONE || st == CS_INCALL_INIT) st = CS_UP;
        break;
    case KEY_HOLD:
        if (st == CS_UP) st = CS_HOLD;
        break;
    case KEY_RETRIEVE:
        if (st == CS_HOLD) st = CS_UP;
        break;
    case KEY_INCALL:
        if (st == CS_NONE) st = CS_INCALL_INIT;
        break;
    default: break;
    }
    SetActive(hookDevice, true);
}

void JabraHeadsetProvider::Mute(bool on)
{
    muted = on;
    SetActive(hookDevice, true);
}

void JabraHeadsetProvider::Close()
{
    if (library) {
        SetActive(hookDevice, false);
        hookDevice[0] = 0;
        if (auto f = JABRA(Jabra_ConfigureLogging)) {
            f(2, 0);
            f(1, 0);
            f(0, 0);
        }
        auto done = JABRA(Jabra_IsFirstScanForDevicesDone);
        ios_printf("%s Uninitialize %u ...", logName, done ? (unsigned)done() : 0u);
        if (auto f = JABRA(Jabra_Uninitialize)) f();
    }
    CloseLibrary();
}

void JabraHeadsetProvider::ProcessEvents()
{
    u32 end = ring.CommittedEnd();
    while (ring.Pending(end)) HandleEvent(end);
    LogDrops();
    SetActive(hookDevice, true);
}

void JabraHeadsetProvider::HandleEvent(u32 end)
{
    u8 kind = 0;
    if (!ring.Get8(end, &kind)) return;
    switch (kind) {
    case EV_FIRST_SCAN: FirstScanDone(); break;
    case EV_ATTACHED: {
        HeadsetDevice d;
        if (d.Read(ring, end)) DeviceAttached(d);
        break;
    }
    case EV_REMOVED: {
        u16 id;
        if (ring.Get16(end, &id)) DeviceRemoved(id);
        break;
    }
    case EV_RAW_HID: ReadRawHid(end); break;
    case EV_TRANSLATED: {
        u16 id;
        u8 input, pressed;
        if (ring.Get16(end, &id) && ring.Get8(end, &input) && ring.Get8(end, &pressed)) Button(id, input, pressed != 0);
        break;
    }
    case EV_PAIRING_LIST: {
        u16 id;
        if (ring.Get16(end, &id)) LogPairingList(id);
        break;
    }
    default: break;  // the next byte is taken as the next kind
    }
}

void JabraHeadsetProvider::FirstScanDone()
{
    HeadsetDeviceInfo infos[HeadsetDeviceList::capacity];
    int count = (int)HeadsetDeviceList::capacity;
    auto query = JABRA(Jabra_GetAttachedJabraDevices);
    if (!query) return;
    query(&count, infos);
    if (count > (int)HeadsetDeviceList::capacity) count = (int)HeadsetDeviceList::capacity;
    ios_printf("%s FirstScanForDevicesDone %u", logName, (unsigned)count);
    HeadsetFirstScan(
        devices, infos, count, [this](u16 id) { DeviceRemoved(id); }, [this](const HeadsetDevice& d) { DeviceAttached(d); });
    if (auto f = JABRA(Jabra_FreeDeviceInfo))
        for (int q = 0; q < count; q++) f(infos[q]);
}

void JabraHeadsetProvider::DeviceAttached(const HeadsetDevice& r)
{
    u16 id = r.deviceId;
    if (Supported("Jabra_IsGnHidStdHidSupported", id)) {
        unsigned code = missingFunction;
        if (auto f = JABRA(Jabra_SetHidWorkingState)) code = f(id, 2);
        if (code) ios_printf("%s.%u SetHidWorkingState failed %s", logName, id, CodeText(code));
    }
    ListDevice(r);
    unsigned features = 0;
    u32 mask = 0;
    if (auto get = JABRA(Jabra_GetSupportedFeatures)) {
        unsigned* list = get(id, &features);
        mask = HeadsetFeatureMask(list, features);
        if (auto f = JABRA(Jabra_FreeSupportedFeatures)) f(list);
    }
    ios_printf("%s.%u DeviceAttached %u %08x %04x %llu %u %s %s %s", logName, id, features, mask, r.flags,
               (unsigned long long)r.connectionId, r.parentDeviceId, r.secondText, r.name, ErrorText(r.errorStatus));
    if (auto get = JABRA(Jabra_GetSettings)) {
        if (HeadsetSettings* s = get(id)) {
            ios_printf("%s.%u DeviceSettings %u %s", logName, id, s->count, ErrorText(s->errorStatus));
            HeadsetLogSettings(logName, id, *s);
            if (auto f = JABRA(Jabra_FreeDeviceSettings)) f(s);
        }
    }
    if (Supported("Jabra_IsPairingListSupported", id)) LogPairingList(id);
    SetActive(hookDevice, true);
}

void JabraHeadsetProvider::Button(u16 id, u8 input, bool pressed)
{
    HeadsetDevice* d = devices.Find(id);
    if (!d) return;
    ios_printf("%s.%u ButtonInDataTranslated %s %u", logName, id, InputName(input), (unsigned)pressed);
    switch (input) {
    case 1: {
        unsigned code = Set("Jabra_SetOffHook", id, pressed);
        if (code) ios_printf("%s.%u SetOffHook failed %s", logName, id, CodeText(code));
        if (((d->flags & HEADSET_OFF_HOOK) != 0) == pressed) return;
        d->flags ^= HEADSET_OFF_HOOK;
        bool ringing = slots[0].state == CS_INCALL_INIT || slots[1].state == CS_INCALL_INIT;
        u8 key = pressed || ringing ? KEY_OFFHOOK : KEY_ONHOOK;
        ios_printf("%s.%u ButtonInDataTranslated %s %u %s", logName, id, "OffHook", (unsigned)ringing, HeadsetKeyName(key));
        Key(*d, key);
        return;
    }
    case 2: {
        unsigned code = Set("Jabra_SetMute", id, pressed);
        if (code) ios_printf("%s.%u SetMute failed %s", logName, id, CodeText(code));
        if (((d->flags & HEADSET_MUTED) != 0) == pressed) return;
        d->flags ^= HEADSET_MUTED;
        muted = pressed;
        ios_printf("%s.%u ButtonInDataTranslated %s %s", logName, id, "Mute", "KEY_MIC");
        Key(*d, KEY_MIC);
        return;
    }
    case 3:
    case 4:
    case 22: {
        u8 key = input == 3 ? KEY_EHS_FLASH : input == 4 ? KEY_EHS_REDIAL : KEY_DISC;
        ios_printf("%s.%u ButtonInDataTranslated %s %s", logName, id, InputName(input), HeadsetKeyName(key));
        Key(*d, key);
        return;
    }
    default: return;
    }
}

void JabraHeadsetProvider::LogPairingList(u16 id)
{
    auto get = JABRA(Jabra_GetPairingList);
    HeadsetPairingList* list = get ? get(id) : nullptr;
    if (!list) return;
    HeadsetLogPairingList(logName, id, *list);
    if (auto f = JABRA(Jabra_FreePairingList)) f(list);
}

void JabraHeadsetProvider::SetActive(const char* deviceName, bool on)
{
    if (!library || !deviceName || !*deviceName) return;
    HeadsetDevice* d = devices.FindIn(deviceName);
    if (!d) return;
    u16 id = d->deviceId;
    bool anyCall = false, ringing = false, up = false, hold = false;
    for (const CallSlot& s : slots) {
        anyCall = anyCall || s.state != CS_NONE;
        ringing = ringing || s.state == CS_INCALL_INIT;
        up = up || s.state == CS_UP;
        hold = hold || s.state == CS_HOLD;
    }
    bool held = hold && !up;
    bool active = anyCall && on;
    auto isLocked = JABRA(Jabra_IsLocked);
    if (!isLocked || !isLocked(id)) {
        if (!active) return;
        auto getLock = JABRA(Jabra_GetLock);
        if (!getLock || getLock(id) != 0) {
            // Taken by another application: tried again from the polling timer.
            if (user) user->EventsPending(this, true);
            return;
        }
    }
    struct Item {
        bool act;
        const char* support;
        u16 bit;
        const char* setter;
        bool value;
        const char* name;
    };
    const bool wantMute = muted && on;
    const Item items[] = {
        {((d->flags & HEADSET_REPORTING) != 0) != on, nullptr, HEADSET_REPORTING, "Jabra_EnableDevLog", on, "EnableDevLog"},
        {ringing && on && !(d->flags & HEADSET_RINGER), "Jabra_IsRingerSupported", HEADSET_RINGER, "Jabra_SetRinger", true,
         "SetRinger"},
        {((d->flags & HEADSET_ONLINE) != 0) != active, "Jabra_IsOnlineSupported", HEADSET_ONLINE, "Jabra_SetOnline", active,
         "SetOnline"},
        {held && on && !(d->flags & HEADSET_HOLD), "Jabra_IsHoldSupported", HEADSET_HOLD, "Jabra_SetHold", true, "SetHold"},
        {((d->flags & HEADSET_OFF_HOOK) != 0) != (up && on), "Jabra_IsOffHookSupported", HEADSET_OFF_HOOK,
         "Jabra_SetOffHook", up && on, "SetOffHook"},
        {!(held && on) && (d->flags & HEADSET_HOLD), "Jabra_IsHoldSupported", HEADSET_HOLD, "Jabra_SetHold", false,
         "SetHold"},
        {!(ringing && on) && (d->flags & HEADSET_RINGER), "Jabra_IsRingerSupported", HEADSET_RINGER, "Jabra_SetRinger",
         false, "SetRinger"},
        {((d->flags & HEADSET_MUTED) != 0) != wantMute, "Jabra_IsMuteSupported", HEADSET_MUTED, "Jabra_SetMute", wantMute,
         "SetMute"},
    };
    for (const Item& item : items) {
        if (!item.act) continue;
        bool supported;
        if (item.support) {
            supported = Supported(item.support, id);
        } else {
            auto f = JABRA(Jabra_IsFeatureSupported);
            supported = f && f(id, JABRA_FEATURE_DEVICE_LOG);
        }
        if (!supported) continue;
        d->flags ^= item.bit;
        ios_printf("%s.%u %s %u", logName, id, item.name, (unsigned)item.value);
        if (unsigned code = Set(item.setter, id, item.value))
            ios_printf("%s.%u %s failed %s", logName, id, item.name, CodeText(code));
    }
    if (!active)
        if (auto f = JABRA(Jabra_ReleaseLock)) f(id);
}

bool JabraHeadsetProvider::Supported(const char* fn, u16 deviceId)
{
    auto f = HeadsetSymbol<bool (*)(unsigned short)>(library, fn);
    return f && f(deviceId);
}

unsigned JabraHeadsetProvider::Set(const char* fn, u16 deviceId, bool on)
{
    auto f = HeadsetSymbol<unsigned (*)(unsigned short, bool)>(library, fn);
    return f ? f(deviceId, on) : missingFunction;
}

const char* JabraHeadsetProvider::CodeText(unsigned code)
{
    auto f = JABRA(Jabra_GetReturnCodeString);
    const char* t = f ? f(code) : nullptr;
    return t ? t : "";
}

const char* JabraHeadsetProvider::ErrorText(unsigned status)
{
    auto f = JABRA(Jabra_GetErrorString);
    const char* t = f ? f(status) : nullptr;
    return t ? t : "";
}

// The callbacks, on the SDK's threads: one event each into the ring, then the user is told.

void JabraHeadsetProvider::OnFirstScanDone()
{
    if (JabraHeadsetProvider* p = instance) p->WriteEvent(EV_FIRST_SCAN);
}

void JabraHeadsetProvider::OnDeviceAttached(HeadsetDeviceInfo info)
{
    JabraHeadsetProvider* p = instance;
    if (!p) return;
    p->WriteAttached(EV_ATTACHED, info);
    void* library = p->library;
    if (auto f = JABRA(Jabra_FreeDeviceInfo)) f(info);
}

void JabraHeadsetProvider::OnDeviceRemoved(unsigned short deviceId)
{
    if (JabraHeadsetProvider* p = instance) p->WriteDeviceId(EV_REMOVED, deviceId);
}

void JabraHeadsetProvider::OnButtonRawHid(unsigned short deviceId, unsigned short usagePage, unsigned short usage,
                                          bool pressed)
{
    if (JabraHeadsetProvider* p = instance) p->WriteRawHid(EV_RAW_HID, deviceId, usagePage, usage, pressed);
}

void JabraHeadsetProvider::OnButtonTranslated(unsigned short deviceId, unsigned char input, bool pressed)
{
    JabraHeadsetProvider* p = instance;
    if (!p) return;
    p->ring.Begin();
    p->ring.Put8(EV_TRANSLATED);
    p->ring.Put16(deviceId);
    p->ring.Put8(input);
    p->ring.Put8(pressed ? 1 : 0);
    p->Announce();
}

void JabraHeadsetProvider::OnDevLog(unsigned short deviceId, char* text)
{
    JabraHeadsetProvider* p = instance;
    if (!p) return;
    ios_printf("%s.%u %s", p->logName, deviceId, text ? text : "");
    void* library = p->library;
    if (auto f = JABRA(Jabra_FreeString)) f(text);
}

void JabraHeadsetProvider::OnPairingList(unsigned short deviceId, HeadsetPairingList* list)
{
    JabraHeadsetProvider* p = instance;
    if (!p) return;
    p->WriteDeviceId(EV_PAIRING_LIST, deviceId);
    void* library = p->library;
    if (auto f = JABRA(Jabra_FreePairingList)) f(list);
}
