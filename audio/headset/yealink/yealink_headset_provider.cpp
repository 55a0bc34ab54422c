#include "audio/headset/yealink/yealink_headset_provider.h"

#include <cstring>

#include "audio/headset/headset_call_state.h"
#include "audio/headset/headset_library.h"
#include "audio/headset/headset_sdk_logs.h"
#include "audio/headset/headset_text.h"
#include "audio/headset/yealink/yealink_texts.h"
#include "platform/app_bridge/ios_bridge.h"

#define YEALINK(fn) HeadsetSymbol<decltype(&fn)>(library, #fn)

YealinkHeadsetProvider* YealinkHeadsetProvider::instance = nullptr;

YealinkHeadsetProvider::YealinkHeadsetProvider()
    : HeadsetSdkProvider("YEALINK", {&vendorId, 1}, "libyealinkusbsdk.dylib", "LIBYEALINK_TRACE_LEVEL")
{
    for (int i = 0; i < 2; i++) {
        slots[i] = {};
        slots[i].sdkCallId = i;
        slots[i].contact = {slots[i].name, slots[i].number};
    }
    instance = this;
}

YealinkHeadsetProvider::~YealinkHeadsetProvider()
{
    if (instance == this) instance = nullptr;
}

void YealinkHeadsetProvider::StartSdk()
{
    char version[1024];
    version[0] = 0;
    int code = -1;
    if (auto f = YEALINK(Yealink_GetVersion)) code = f(version, sizeof(version));
    version[sizeof(version) - 1] = 0;
    ios_printf("%s Library version %s %s", logName, YealinkReturnCodeText(code), version);
    if (auto f = YEALINK(Yealink_SetAppID)) f("velm");
    auto init = YEALINK(Yealink_Initialize);
    if (!init || !init(OnFirstScanDone, OnDeviceAttached, OnDeviceRemoved, OnButtonRawHid, OnButtonTranslated, false))
        ios_printf("%s Initialize failed", logName);
    if (auto f = YEALINK(Yealink_RegisterSdkLogCallBack)) f(OnSdkLog);
    if (auto f = YEALINK(Yealink_RegisterPairingListCallback)) f(OnPairingList);
    withCallIds.store(true);
    if (auto f = YEALINK(Yealink_RegButtonInDataTranslatedWithCid)) f(OnButtonTranslatedWithCid);
    if (auto f = YEALINK(Yealink_RegisterCallAction)) f(OnCallAction);
    if (auto f = YEALINK(Yealink_RegisterDialNumChanged)) f(OnDialNumChanged);
}

int YealinkHeadsetProvider::QueryDevices(HeadsetDeviceInfo* infos)
{
    auto query = YEALINK(Yealink_GetAttachedYealinkDevices);
    auto number = YEALINK(Yealink_GetAttachedYealinkDeviceNumber);
    if (!query || !number) return 0;
    int filled = (int)HeadsetDeviceList::capacity;
    query(&filled, infos);
    int n = number();
    // Only records the query filled: the number may count devices it did not report.
    if (n > filled) n = filled;
    if (n > (int)HeadsetDeviceList::capacity) n = (int)HeadsetDeviceList::capacity;
    return n < 0 ? 0 : n;
}

void YealinkHeadsetProvider::FreeDevices(HeadsetDeviceInfo* infos, int count)
{
    if (auto f = YEALINK(Yealink_FreeDeviceInfo))
        for (int i = 0; i < count; i++) f(infos[i]);
}

void YealinkHeadsetProvider::StartHookDevice(const char* deviceName)
{
    SetActive(hookDevice, false);
    HeadsetCopyText(hookDevice, sizeof(hookDevice), deviceName);
    HeadsetDevice* d = devices.FindIn(hookDevice);
    if (!d) return;
    u16 id = d->deviceId;
    ios_printf("%s.%u StartHookDevice %s", logName, id, hookDevice);
    HeadsetDeviceInfo infos[HeadsetDeviceList::capacity];
    int count = QueryDevices(infos);
    for (int i = 0; i < count; i++)
        if (infos[i].deviceId == id) DeviceAttached(HeadsetDevice::FromInfo(infos[i]));
    FreeDevices(infos, count);
    SetActive(hookDevice, true);
}

void YealinkHeadsetProvider::StopHookDevice(const char*)
{
    SetActive(hookDevice, false);
    hookDevice[0] = 0;
}


YealinkHeadsetProvider::CallSlot& YealinkHeadsetProvider::CallSlotForCallId(int sdkCallId)
{
    for (CallSlot& s : slots)
        if (s.state != CS_NONE && s.sdkCallId == sdkCallId) return s;
    CallSlot& s = HeadsetFreeSlot(slots, logName, sdkCallId);
    s.callKey = (u32)(&s - slots);
    if (sdkCallId >= 0) s.sdkCallId = sdkCallId;
    s.number[0] = s.name[0] = 0;
    return s;
}

YealinkHeadsetProvider::CallSlot& YealinkHeadsetProvider::CallSlotForKey(u8 callId, const char* number, const char* name)
{
    for (CallSlot& s : slots)
        if (s.state != CS_NONE && s.callKey == callId) return s;
    CallSlot& s = HeadsetFreeSlot(slots, logName, callId);
    s.callKey = callId;
    HeadsetCopyText(s.number, sizeof(s.number), number);
    HeadsetCopyText(s.name, sizeof(s.name), name);
    return s;
}

int YealinkHeadsetProvider::CallFunction(const char* fn, u16 deviceId, const CallSlot& slot)
{
    auto f = HeadsetSymbol<int (*)(unsigned short, int)>(library, fn);
    return f ? f(deviceId, slot.sdkCallId) : -1;
}

int YealinkHeadsetProvider::CallFunctionWithContact(const char* fn, u16 deviceId, CallSlot& slot)
{
    auto f = HeadsetSymbol<int (*)(unsigned short, int, YealinkContact*)>(library, fn);
    return f ? f(deviceId, slot.sdkCallId, &slot.contact) : -1;
}

void YealinkHeadsetProvider::SendHookKey(const char* deviceName, u8 key, u8 callId, const char* number, const char* name)
{
    HeadsetDevice* d = devices.FindIn(deviceName);
    CallSlot& slot = CallSlotForKey(callId, number, name);
    ios_printf("%s %u SendHookKey %i %s %s", logName, callId, slot.sdkCallId, HeadsetKeyName(key),
               HeadsetCallStateName(slot.state));
    const char* fn = nullptr;
    bool withContact = false;
    u8 next = slot.state;
    switch (key) {
    case KEY_DISC:
    case KEY_ONHOOK:
        if (slot.state == CS_NONE) return;
        slot.state = CS_NONE;
        if (d) CallFunction("Yealink_TerminateCall", d->deviceId, slot);
        return;
    case KEY_OFFHOOK:
        if (slot.state == CS_NONE) {
            next = CS_UP;
            fn = "Yealink_OutgoingCall";
            withContact = true;
        } else if (slot.state == CS_INCALL_INIT) {
            next = CS_UP;
            fn = "Yealink_AnswerCall";
        }
        break;
    case KEY_HOLD:
        if (slot.state == CS_UP) {
            next = CS_HOLD;
            fn = "Yealink_HoldCall";
            withContact = true;
        }
        break;
    case KEY_RETRIEVE:
        if (slot.state == CS_HOLD) {
            next = CS_UP;
            fn = "Yealink_ResumeCall";
        }
        break;
    case KEY_INCALL:
        if (slot.state == CS_NONE) {
            next = CS_INCALL_INIT;
            fn = "Yealink_IncomingCall";
            withContact = true;
        }
        break;
    default: break;
    }
    slot.state = next;
    if (!d) return;
    if (fn) withContact ? CallFunctionWithContact(fn, d->deviceId, slot) : CallFunction(fn, d->deviceId, slot);
    if (slot.state != CS_NONE) CallFunctionWithContact("Yealink_UpdateContact", d->deviceId, slot);
}

void YealinkHeadsetProvider::Mute(bool on)
{
    muted = on;
    SetActive(hookDevice, true);
}

void YealinkHeadsetProvider::Close()
{
    if (library) {
        SetActive(hookDevice, false);
        hookDevice[0] = 0;
        auto done = YEALINK(Yealink_IsFirstScanForDevicesDone);
        ios_printf("%s Uninitialize %u ...", logName, done ? (unsigned)done() : 0u);
        if (auto f = YEALINK(Yealink_Uninitialize)) f();
    }
    CloseLibrary();
}

void YealinkHeadsetProvider::ProcessEvents()
{
    u32 end = ring.CommittedEnd();
    while (ring.Pending(end)) HandleEvent(end);
    LogDrops();
}

void YealinkHeadsetProvider::HandleEvent(u32 end)
{
    u8 kind = 0;
    if (!ring.Get8(end, &kind)) return;
    u16 id = 0;
    u32 call = 0;
    switch (kind) {
    case EV_FIRST_SCAN: FirstScanDone(); break;
    case EV_ATTACHED: {
        HeadsetDevice d;
        if (d.Read(ring, end)) DeviceAttached(d);
        break;
    }
    case EV_REMOVED:
        if (ring.Get16(end, &id)) DeviceRemoved(id);
        break;
    case EV_RAW_HID: ReadRawHid(end); break;
    case EV_TRANSLATED: {
        u8 input, pressed;
        if (ring.Get16(end, &id) && ring.Get32(end, &call) && ring.Get8(end, &input) && ring.Get8(end, &pressed) &&
            devices.Find(id)) {
            if (call) CallSlotForCallId((int)call);
            ios_printf("%s.%u ButtonInDataTranslated %i %s %u", logName, id, (int)call, YealinkInputName(input), pressed);
            Button(id, (int)call, input);
        }
        break;
    }
    case EV_PAIRING_LIST:
        if (ring.Get16(end, &id)) LogPairingList(id);
        break;
    case EV_CALL_ACTION: {
        u8 action;
        if (ring.Get16(end, &id) && ring.Get32(end, &call) && ring.Get8(end, &action)) CallAction(id, (int)call, action);
        break;
    }
    case EV_DIAL_NUMBER: {
        char number[128];
        if (ring.Get16(end, &id) && ring.Get32(end, &call) && ring.GetText(end, number, sizeof(number)) &&
            devices.Find(id)) {
            if (call) CallSlotForCallId((int)call);
            ios_printf("%s.%u DialNumChanged %i %s", logName, id, (int)call, number);
        }
        break;
    }
    default: break;  // the next byte is taken as the next kind
    }
}

void YealinkHeadsetProvider::FirstScanDone()
{
    HeadsetDeviceInfo infos[HeadsetDeviceList::capacity];
    int count = QueryDevices(infos);
    ios_printf("%s FirstScanForDevicesDone %u", logName, (unsigned)count);
    HeadsetFirstScan(
        devices, infos, count, [this](u16 id) { DeviceRemoved(id); }, [this](const HeadsetDevice& d) { DeviceAttached(d); });
    FreeDevices(infos, count);
}

void YealinkHeadsetProvider::DeviceAttached(const HeadsetDevice& r)
{
    u16 id = r.deviceId;
    auto hid = YEALINK(Yealink_IsYlHidStdHidSupported);
    if (hid && hid(id)) {
        int code = -1;
        if (auto f = YEALINK(Yealink_SetHidWorkingState)) code = f(id, 2);
        if (code) ios_printf("%s.%u SetHidWorkingState failed %s", logName, id, YealinkReturnCodeText(code));
    }
    ListDevice(r);
    unsigned features = 0;
    u32 mask = 0;
    if (auto get = YEALINK(Yealink_GetSupportedFeatures)) {
        unsigned* list = get(id, &features);
        mask = HeadsetFeatureMask(list, features);
        if (auto f = YEALINK(Yealink_FreeSupportedFeatures)) f(list);
    }
    ios_printf("%s.%u DeviceAttached %u %08x %u %llu %04x %s %s %s", logName, id, features, mask, r.flags,
               (unsigned long long)r.connectionId, r.parentDeviceId, r.secondText, r.name,
               YealinkErrorStatusText(r.errorStatus));
    if (auto get = YEALINK(Yealink_GetSettings)) {
        if (HeadsetSettings* s = get(id)) {
            ios_printf("%s.%u DeviceSettings %u", logName, id, s->count);
            HeadsetLogSettings(logName, id, *s);
            if (auto f = YEALINK(Yealink_FreeDeviceSettings)) f(s);
        }
    }
    auto paired = YEALINK(Yealink_IsPairedListSupported);
    if (paired && paired(id)) LogPairingList(id);
    SetActive(hookDevice, true);
}

void YealinkHeadsetProvider::LogPairingList(u16 id)
{
    auto get = YEALINK(Yealink_GetPairedList);
    HeadsetPairingList* list = get ? get(id) : nullptr;
    if (!list) return;
    HeadsetLogPairingList(logName, id, *list);
    if (auto f = YEALINK(Yealink_FreePairingList)) f(list);
}

void YealinkHeadsetProvider::Button(u16 id, int, u8 input)
{
    HeadsetDevice* d = devices.Find(id);
    char digit;
    if (input >= 14 && input <= 23) digit = (char)('0' + input - 14);
    else if (input == 24) digit = '*';
    else if (input == 25) digit = '#';
    else return;  // off hook, mute, flash, redial and reject come as call actions
    ios_printf("%s.%u ButtonInDataTranslated %s %c", logName, id, YealinkInputName(input), digit);
    Key(*d, (u8)digit);
}

void YealinkHeadsetProvider::CallAction(u16 id, int sdkCallId, u8 action)
{
    HeadsetDevice* d = devices.Find(id);
    if (!d) return;
    CallSlot& slot = sdkCallId ? CallSlotForCallId(sdkCallId) : slots[0];
    const char* name = YealinkCallActionName(action);
    ios_printf("%s.%u CallAction %i %s", logName, id, sdkCallId, name);
    auto logKey = [&](const char* keyName) { ios_printf("%s.%u CallAction %s %s", logName, id, name, keyName); };
    switch (action) {
    case ACALL_ACTION_ACCEPT:
    case ACALL_ACTION_CALL_OUT:
    case ACALL_ACTION_ENTER_DIAL:
        logKey("KEY_OFFHOOK");
        Key(*d, KEY_OFFHOOK);
        return;
    case ACALL_ACTION_TERMINATE: {
        if (slot.state == CS_NONE) return;
        bool up = slots[0].state == CS_UP || slots[1].state == CS_UP;
        bool ringing = slots[0].state == CS_INCALL_INIT || slots[1].state == CS_INCALL_INIT;
        u8 key = up && ringing ? KEY_OFFHOOK : KEY_DISC;
        ios_printf("%s.%u CallAction %s %u %u %s", logName, id, "ACALL_ACTION_TERMINATE", (unsigned)up,
                   (unsigned)ringing, HeadsetKeyName(key));
        Key(*d, key);
        return;
    }
    case ACALL_ACTION_HOLD:
        if (slots[0].state == CS_UP && slots[1].state == CS_UP) {
            ios_printf("%s.%u CallAction %s ignored during 3pty conference", logName, id, "ACALL_ACTION_HOLD");
            return;
        }
        [[fallthrough]];
    case ACALL_ACTION_RESUME:
        if (&slot == &slots[1] && (slots[0].state == CS_UP || slots[0].state == CS_HOLD)) return;
        logKey("KEY_EHS_FLASH");
        Key(*d, KEY_EHS_FLASH);
        return;
    case ACALL_ACTION_REJECT: {
        if (slot.state == CS_NONE) return;
        slot.state = CS_NONE;
        auto f = YEALINK(Yealink_TerminateCall);
        if (f) f(id, sdkCallId);
        logKey("KEY_DISC");
        Key(*d, KEY_DISC);
        return;
    }
    case ACALL_ACTION_MUTE:
    case ACALL_ACTION_UNMUTE: {
        bool mute = action == ACALL_ACTION_MUTE;
        auto f = mute ? YEALINK(Yealink_MuteCall) : YEALINK(Yealink_UnmuteCall);
        if (f) f(id, sdkCallId);
        if (((d->flags & HEADSET_MUTED) != 0) == mute) return;
        d->flags ^= HEADSET_MUTED;
        muted = mute;
        logKey("KEY_MIC");
        Key(*d, KEY_MIC);
        return;
    }
    case ACALL_ACTION_REDIAL:
        logKey("KEY_EHS_REDIAL");
        Key(*d, KEY_EHS_REDIAL);
        return;
    default: return;
    }
}

void YealinkHeadsetProvider::SetActive(const char* deviceName, bool on)
{
    if (!library) return;
    HeadsetDevice* d = devices.FindIn(deviceName);
    if (!d) return;
    u16 id = d->deviceId;
    auto control = YEALINK(Yealink_IsFeatureSupported);
    if (((d->flags & HEADSET_REPORTING) != 0) != on && control && control(id, YEALINK_FEATURE_CALL_CONTROL)) {
        d->flags ^= HEADSET_REPORTING;
        for (CallSlot& s : slots) {
            if (s.state == CS_NONE) continue;
            if (!on) CallFunction("Yealink_TerminateCall", id, s);
            else if (s.state == CS_INCALL_INIT) CallFunctionWithContact("Yealink_IncomingCall", id, s);
            else CallFunctionWithContact("Yealink_OutgoingCall", id, s);
        }
    }
    bool wanted = muted && on;
    if (((d->flags & HEADSET_MUTED) != 0) == wanted) return;
    d->flags ^= HEADSET_MUTED;
    const char* what = wanted ? "MuteCall" : "UnmuteCall";
    ios_printf("%s.%u %s", logName, id, what);
    for (const CallSlot& s : slots) {
        if (s.state == CS_NONE) continue;
        int code = CallFunction(wanted ? "Yealink_MuteCall" : "Yealink_UnmuteCall", id, s);
        if (code) ios_printf("%s.%u %s %i failed %s", logName, id, what, s.sdkCallId, YealinkCallControlText(code));
    }
}

// The callbacks, on the SDK's threads: one event each into the ring, then the user is told.

void YealinkHeadsetProvider::OnFirstScanDone()
{
    if (YealinkHeadsetProvider* p = instance) p->WriteEvent(EV_FIRST_SCAN);
}

void YealinkHeadsetProvider::OnDeviceAttached(HeadsetDeviceInfo info)
{
    YealinkHeadsetProvider* p = instance;
    if (!p) return;
    p->WriteAttached(EV_ATTACHED, info);
    void* library = p->library;
    if (auto f = YEALINK(Yealink_FreeDeviceInfo)) f(info);
}

void YealinkHeadsetProvider::OnDeviceRemoved(unsigned short deviceId)
{
    if (YealinkHeadsetProvider* p = instance) p->WriteDeviceId(EV_REMOVED, deviceId);
}

void YealinkHeadsetProvider::OnButtonRawHid(unsigned short deviceId, unsigned short usagePage, unsigned short usage,
                                            bool pressed)
{
    if (YealinkHeadsetProvider* p = instance) p->WriteRawHid(EV_RAW_HID, deviceId, usagePage, usage, pressed);
}

void YealinkHeadsetProvider::OnButtonTranslated(unsigned short deviceId, unsigned char input, bool pressed)
{
    YealinkHeadsetProvider* p = instance;
    if (p && !p->withCallIds.load()) WriteTranslated(deviceId, 0, input, pressed);
}

void YealinkHeadsetProvider::OnButtonTranslatedWithCid(unsigned short deviceId, int callId, unsigned char input,
                                                       bool pressed)
{
    WriteTranslated(deviceId, callId, input, pressed);
}

void YealinkHeadsetProvider::WriteTranslated(unsigned short deviceId, int callId, unsigned char input, bool pressed)
{
    YealinkHeadsetProvider* p = instance;
    if (!p) return;
    p->ring.Begin();
    p->ring.Put8(EV_TRANSLATED);
    p->ring.Put16(deviceId);
    p->ring.Put32((u32)callId);
    p->ring.Put8(input);
    p->ring.Put8(pressed ? 1 : 0);
    p->Announce();
}

void YealinkHeadsetProvider::OnSdkLog(unsigned short deviceId, const char* text)
{
    YealinkHeadsetProvider* p = instance;
    if (p) ios_printf("%s.%i %s", p->logName, (int)deviceId, text ? text : "");
}

void YealinkHeadsetProvider::OnPairingList(unsigned short deviceId, HeadsetPairingList* list)
{
    YealinkHeadsetProvider* p = instance;
    if (!p) return;
    p->WriteDeviceId(EV_PAIRING_LIST, deviceId);
    void* library = p->library;
    if (auto f = YEALINK(Yealink_FreePairingList)) f(list);
}

void YealinkHeadsetProvider::OnCallAction(unsigned short deviceId, int callId, unsigned char action)
{
    YealinkHeadsetProvider* p = instance;
    if (!p) return;
    p->ring.Begin();
    p->ring.Put8(EV_CALL_ACTION);
    p->ring.Put16(deviceId);
    p->ring.Put32((u32)callId);
    p->ring.Put8(action);
    p->Announce();
}

void YealinkHeadsetProvider::OnDialNumChanged(unsigned short deviceId, int callId, char* number)
{
    YealinkHeadsetProvider* p = instance;
    if (!p) return;
    p->ring.Begin();
    p->ring.Put8(EV_DIAL_NUMBER);
    p->ring.Put16(deviceId);
    p->ring.Put32((u32)callId);
    p->ring.PutText(number);
    p->Announce();
    void* library = p->library;
    if (auto f = YEALINK(Yealink_FreeString)) f(number);
}
