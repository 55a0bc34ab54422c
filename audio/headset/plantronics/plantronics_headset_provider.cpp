#include "audio/headset/plantronics/plantronics_headset_provider.h"

#include <cstdio>
#include <cstring>

#include "audio/headset/headset_call_state.h"
#include "audio/headset/headset_library.h"
#include "audio/headset/headset_sdk_logs.h"
#include "audio/headset/headset_text.h"
#include "audio/headset/plantronics/plantronics_texts.h"
#include "platform/app_bridge/ios_bridge.h"
#include "sdk/common/text/str_utf.h"

#define SPOKES(fn) HeadsetSymbol<decltype(&fn)>(library, #fn)

PlantronicsHeadsetProvider* PlantronicsHeadsetProvider::instance = nullptr;

namespace {

// Texts of the SDK: 512 wide characters with the terminator.
constexpr int wideCapacity = 512;
// A code when the library lacks the function.
constexpr int missingFunction = -1;

// UCS-2 units held in wide characters, up to the 0, as UTF-8 into out (cap bytes, terminated), in
// pieces of at most 127 characters, stopping when fewer than 9 bytes are left. No allocation: the
// sinks use it.
void WideToUtf8(const wchar_t* in, char* out, size_t cap)
{
    size_t used = 0;
    out[0] = 0;
    u16 piece[127];
    while (in && *in && cap - used >= 9) {
        int n = 0;
        for (; n < 127 && in[n]; n++) piece[n] = (u16)in[n];
        used += str::n_from_ucs2(piece, n, out + used, (unsigned)(cap - used));
        in += n;
    }
}

// UTF-8 as UCS-2 units in wide characters (at most 511 and the 0).
void Utf8ToWide(const char* in, wchar_t (&out)[wideCapacity])
{
    u16 units[wideCapacity];
    int n = str::to_ucs2(in, units, wideCapacity);
    for (int i = 0; i < n; i++) out[i] = units[i];
    out[n] = 0;
}

// The SDK's values are 8-bit items in the ring; one outside that range names nothing (it must not
// alias a value the provider acts on).
u8 RingByte(int v)
{
    return v >= 0 && v <= 0xFF ? (u8)v : 0xFF;
}

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

PlantronicsHeadsetProvider::PlantronicsHeadsetProvider()
    : HeadsetSdkProvider("PLANTRONICS", vendorIds, "Spokes3GSDK.framework/Spokes3GSDK", nullptr)
{
    instance = this;
}

PlantronicsHeadsetProvider::~PlantronicsHeadsetProvider()
{
    if (instance == this) instance = nullptr;
}

void PlantronicsHeadsetProvider::StartSdk()
{
    if (auto f = SPOKES(InitLogger)) f(nullptr, nullptr, nullptr, nullptr, nullptr);
    if (auto f = SPOKES(SetLogLevel))
        if (int code = f(2)) ios_printf("%s SetLogLevel failed %i", logName, code);
    auto init = SPOKES(InitSpokesRuntime);
    int code = init ? init() : missingFunction;
    if (code) {
        ios_printf("%s InitSpokesRuntime failed %i", logName, code);
        return;
    }
    auto get = SPOKES(getSessionManager);
    code = get ? get(&sessionManager) : missingFunction;
    if (code || !sessionManager) {
        sessionManager = nullptr;
        ios_printf("%s getSessionManager failed %s", logName, PlantronicsSessionCodeText(code));
        return;
    }
    if ((code = sessionManager->registerCallback(&sessionManagerEvents)))
        ios_printf("%s registerCallback for session manager events failed %s", logName, PlantronicsSessionCodeText(code));
    code = sessionManager->registerSession(L"velmPlugin", &session);
    if (code || !session) {
        session = nullptr;
        ios_printf("%s registerSession failed %s", logName, PlantronicsSessionCodeText(code));
        return;
    }
    if ((code = session->registerCallback(&callEvents)))
        ios_printf("%s registerCallback for call events failed %s", logName, PlantronicsSessionCodeText(code));
    ISpokesUserPreference* preference = nullptr;
    code = sessionManager->getUserPreference(&preference);
    if (code || !preference) {
        ios_printf("%s getUserPreference failed %s", logName, PlantronicsSessionCodeText(code));
    } else {
        unsigned value = 0;
        session->getSessionValue(&value);
        preference->takeSessionValue(value);
    }
    code = session->getCallCommand(&callCommand);
    if (code || !callCommand) {
        callCommand = nullptr;
        ios_printf("%s getCallCommand failed %s", logName, PlantronicsSessionCodeText(code));
    }
    ios_printf("%s Library initialized", logName);
}

void PlantronicsHeadsetProvider::StartHookDevice(const char* deviceName)
{
    SetActive(hookDevice, false);
    HeadsetCopyText(hookDevice, sizeof(hookDevice), deviceName);
    if (!devices.FindIn(hookDevice)) return;
    ios_printf("%s StartHookDevice %s", logName, deviceName);
    SetActive(hookDevice, true);
}

void PlantronicsHeadsetProvider::StopHookDevice(const char*)
{
    SetActive(hookDevice, false);
    hookDevice[0] = 0;
}

PlantronicsHeadsetProvider::CallSlot& PlantronicsHeadsetProvider::CallSlotForCallId(u32 callId, u8 own)
{
    for (CallSlot& s : slots)
        if (s.state != CS_NONE && s.callId == callId) return s;
    CallSlot& s = HeadsetFreeSlot(slots, logName, (int)callId);
    s.callId = callId;
    s.own = own;
    return s;
}

void PlantronicsHeadsetProvider::SetContact(const char* number, const char* name)
{
    // Kept: digits and ASCII letters; every other byte as %XX. An escape that would not fit ends it.
    char encoded[256];
    size_t n = 0;
    for (const char* p = name; p && *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (IsAsciiAlnum(c)) {
            if (n + 1 >= sizeof(encoded)) break;
            encoded[n++] = (char)c;
        } else {
            if (n + 3 >= sizeof(encoded)) break;
            snprintf(encoded + n, 4, "%%%02X", c);
            n += 3;
        }
    }
    encoded[n] = 0;
    wchar_t wide[wideCapacity];
    Utf8ToWide(encoded, wide);
    PlantronicsContact::Set(contact.name, wide);
    if (number) Utf8ToWide(number, wide);
    else wide[0] = 0;
    bool address = number && strchr(number, '@');
    PlantronicsContact::Set(contact.address, address ? wide : L"");
    PlantronicsContact::Set(contact.phone, address ? L"" : wide);
}

void PlantronicsHeadsetProvider::CallCommandFailed(const char* what, int code)
{
    if (code) ios_printf("%s %s failed %s", logName, what, PlantronicsCallCommandCodeText(code));
}

void PlantronicsHeadsetProvider::SendHookKey(const char*, u8 key, u8 callId, const char* number, const char* name)
{
    CallSlot& slot = CallSlotForCallId(callId, 1);
    ios_printf("%s %i SendHookKey %s %s", logName, (int)callId, HeadsetKeyName(key), HeadsetCallStateName(slot.state));
    call.id = callId;
    contact.id = 0;
    SetContact(number, name);
    ISpokesCallCommand* c = callCommand;
    u8 before = slot.state;
    if (key == KEY_OFFHOOK && before == CS_NONE) {
        slot.state = CS_UP;
        if (c) CallCommandFailed("outgoingCall", c->outgoingCall(&call, &contact, 0));
    } else if (key == KEY_OFFHOOK && before == CS_INCALL_INIT) {
        slot.state = CS_UP;
        if (c) CallCommandFailed("answeredCall", c->answeredCall(&call, &contact));
    } else if (key == KEY_ONHOOK && before != CS_NONE) {
        slot.state = CS_NONE;
        if (c) CallCommandFailed("terminateCall", c->terminateCall(&call, &contact));
    } else if (key == KEY_HOLD && before == CS_UP) {
        slot.state = CS_HOLD;
        if (c) CallCommandFailed("holdCall", c->holdCall(&call, &contact));
    } else if (key == KEY_RETRIEVE && before == CS_HOLD) {
        slot.state = CS_UP;
        if (c) CallCommandFailed("resumeCall", c->resumeCall(&call, &contact));
    } else if (key == KEY_INCALL && before == CS_NONE) {
        slot.state = CS_INCALL_INIT;
        if (c) CallCommandFailed("incomingCall", c->incomingCall(&call, &contact, 0, 0));
    }
}

void PlantronicsHeadsetProvider::Mute(bool on)
{
    if (on == muted) return;
    muted = on;
    SetActive(hookDevice, true);
}

void PlantronicsHeadsetProvider::SetActive(const char* deviceName, bool on)
{
    if (!callCommand || !devices.FindIn(deviceName)) return;
    CallCommandFailed("muteCall", callCommand->muteCall(on && muted));
}

void PlantronicsHeadsetProvider::Close()
{
    if (sessionManager) {
        if (session) {
            if (callCommand) {
                SetActive(hookDevice, false);
                hookDevice[0] = 0;
                callCommand->Release();
                callCommand = nullptr;
            }
            session->unregisterCallback(&callEvents);
            sessionManager->unregisterSession(session);
            session->Release();
            session = nullptr;
        }
        sessionManager->unregisterCallback(&sessionManagerEvents);
        sessionManager = nullptr;
    }
    if (library) {
        if (auto f = SPOKES(ShutDownSpokesRuntime)) f();
        if (auto f = SPOKES(StopLogger)) f();
        dlclose(library);
        library = nullptr;
    }
    // Events still queued are served without the SDK: its objects are gone.
    CloseLibrary();
}

void PlantronicsHeadsetProvider::WriteCallState(int deviceState, int eventKind, int callId, const wchar_t* path)
{
    char text[512];
    WideToUtf8(path, text, sizeof(text));
    ring.Begin();
    ring.Put8(EV_CALL_STATE);
    ring.Put8(RingByte(deviceState));
    ring.Put8(RingByte(eventKind));
    ring.Put32((u32)callId);
    ring.PutText(text);
    Announce();
}

void PlantronicsHeadsetProvider::ProcessEvents()
{
    u32 end = ring.CommittedEnd();
    while (ring.Pending(end)) {
        u8 kind = 0;
        if (!ring.Get8(end, &kind) || kind != EV_CALL_STATE) continue;  // another kind: its byte alone
        u8 state, eventKind;
        u32 callId;
        char path[512];
        if (ring.Get8(end, &state) && ring.Get8(end, &eventKind) && ring.Get32(end, &callId) &&
            ring.GetText(end, path, sizeof(path)))
            CallStateChanged(path, state, eventKind, callId);
    }
    LogDrops();
}

void PlantronicsHeadsetProvider::ReadActiveDevice(const char* path, HeadsetDevice* d, char* activeName, size_t cap)
{
    ISpokesDevice* active = nullptr;
    if (session->getActiveDevice(&active) || !active) return;
    wchar_t wide[wideCapacity] = {};
    int code = active->getDevicePath(wide, wideCapacity);
    wide[wideCapacity - 1] = 0;
    char text[512];
    WideToUtf8(code ? L"" : wide, text, sizeof(text));
    if (code) {
        ios_printf("%s CallStateChanged getDevicePath failed %s", logName, PlantronicsDeviceCodeText(code));
    } else if (strcmp(text, path) == 0) {
        wide[0] = 0;
        code = session->getActiveDeviceName(wide, (int)sizeof(wide));
        wide[wideCapacity - 1] = 0;
        if (code) {
            ios_printf("%s CallStateChanged getActiveDeviceName failed %s", logName, PlantronicsSessionCodeText(code));
        } else {
            WideToUtf8(wide, text, sizeof(text));
            if (d) HeadsetCopyText(d->name, sizeof(d->name), text);
            else HeadsetCopyText(activeName, cap, text);
            ios_printf("%s CallStateChanged getActiveDeviceName %s", logName, text);
        }
    }
    active->Release();
}

void PlantronicsHeadsetProvider::CallStateChanged(const char* path, u8 deviceState, u8 eventKind, u32 callId)
{
    HeadsetDevice* d = devices.FindSecondText(path);
    char activeName[512] = {};
    if (session) ReadActiveDevice(path, d, activeName, sizeof(activeName));
    ISpokesDevice* device = nullptr;
    if (sessionManager) {
        wchar_t wide[wideCapacity];
        Utf8ToWide(path, wide);
        int code = sessionManager->getDeviceForPath(wide, &device);
        if (code) {
            device = nullptr;
            ios_printf("%s CallStateChanged getDeviceForPath failed %s %s", logName, path, PlantronicsDeviceCodeText(code));
        }
    }
    const char* kindName = PlantronicsEventKindName(eventKind);
    ios_printf("%s %i CallStateChanged %s %s", logName, (int)callId, PlantronicsDeviceStateName(deviceState), kindName);
    if (deviceState == SPOKES_IDLE_TALKPRESS && d) {
        ios_printf("%s CallStateChanged %s %s", logName, "IdleTalkpress", "KEY_OFFHOOK");
        Key(*d, KEY_OFFHOOK);
    }
    auto report = [&](const CallSlot& slot, u8 key) {
        if (!d || !slot.own) return;
        ios_printf("%s CallStateChanged %s %s", logName, kindName, HeadsetKeyName(key));
        Key(*d, key);
    };
    // A slot below this one with a call connected or held: the headset's flash is for that call.
    auto lowerBusy = [&](const CallSlot& slot) {
        for (const CallSlot* s = slots; s < &slot; s++)
            if (s->state == CS_UP || s->state == CS_HOLD) return true;
        return false;
    };
    switch (eventKind) {
    case SPOKES_ACCEPT_CALL: {
        CallSlot& slot = CallSlotForCallId(callId, 0);
        slot.state = CS_UP;
        report(slot, KEY_OFFHOOK);
        break;
    }
    case SPOKES_TERMINATE_CALL:
    case SPOKES_REJECT_CALL: {
        CallSlot& slot = CallSlotForCallId(callId, 0);
        if (slot.state == CS_NONE) break;
        slot.state = CS_NONE;
        report(slot, KEY_DISC);
        break;
    }
    case SPOKES_HOLD_CALL: {
        CallSlot& slot = CallSlotForCallId(callId, 0);
        int up = 0;
        for (const CallSlot& s : slots) up += s.state == CS_UP;
        if (d && slot.own && up >= 2) {
            ios_printf("%s %s ignored during 3pty conference", logName, "HoldCall");
            break;
        }
        slot.state = CS_HOLD;
        if (!lowerBusy(slot)) report(slot, KEY_EHS_FLASH);
        break;
    }
    case SPOKES_RESUME_CALL: {
        CallSlot& slot = CallSlotForCallId(callId, 0);
        slot.state = CS_UP;
        if (!lowerBusy(slot)) report(slot, KEY_EHS_FLASH);
        break;
    }
    case SPOKES_FLASH: report(CallSlotForCallId(callId, 0), KEY_EHS_FLASH); break;
    case SPOKES_CALL_IN_PROGRESS: {
        CallSlotForCallId(callId, 0).state = CS_UP;
        call.id = (int)callId;
        if (callCommand) CallCommandFailed("answeredCall", callCommand->answeredCall(&call, &contact));
        break;
    }
    case SPOKES_CALL_ENDED: CallSlotForCallId(callId, 0).state = CS_NONE; break;
    case SPOKES_MUTE_ON:
    case SPOKES_MUTE_OFF: {
        bool on = eventKind == SPOKES_MUTE_ON;
        if (muted == on) break;
        muted = on;
        report(CallSlotForCallId(callId, 0), KEY_MIC);
        break;
    }
    case SPOKES_DEVICE_ARRIVED:
        if (!d) DeviceArrived(path, device, activeName, sizeof(activeName));
        break;
    case SPOKES_DEVICE_REMOVED:
        if (d) {
            ios_printf("%s CallStateChanged %s %s %s", logName, "DeviceRemoved", path, d->name);
            devices.Remove(d);
        }
        break;
    default: break;
    }
    if (device) device->Release();
}

void PlantronicsHeadsetProvider::DeviceArrived(const char* path, ISpokesDevice* device, char* activeName, size_t cap)
{
    HeadsetDevice r = {};
    r.vendorId = defaultVendorId;
    if (device) {
        r.productId = device->getProductId();
        r.vendorId = device->getVendorId();
        wchar_t wide[wideCapacity] = {};
        if (!activeName[0] && device->getName(wide, (int)sizeof(wide)) == 0) {
            wide[wideCapacity - 1] = 0;
            WideToUtf8(wide, activeName, cap);
        }
    }
    HeadsetCopyText(r.name, sizeof(r.name), activeName);
    HeadsetCopyText(r.secondText, sizeof(r.secondText), path);
    ios_printf("%s CallStateChanged %s %s %s", logName, "DeviceArrived", path, r.name);
    if (!devices.Insert(r)) {
        ios_printf("%s DeviceArrived %s ignored, %u devices listed", logName, path, HeadsetDeviceList::capacity);
        return;
    }
    if (device && !device->isAttached() && !device->attach()) ios_printf("%s attach failed", logName);
    SetActive(hookDevice, true);
}
