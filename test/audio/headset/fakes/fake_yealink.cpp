// A Yealink USB SDK library for the tests: the functions the provider looks up, over simulated
// devices that keep what they were told of each call.
#include "test/audio/headset/fakes/fake_yealink.h"

#include <map>
#include <vector>

#include "audio/headset/yealink/yealink_sdk.h"
#include "test/audio/headset/fakes/fake_sdk_common.h"

namespace {

struct Device {
    unsigned short id, productId;
    std::string name;
    std::map<int, std::string> calls;  // state of each call the device was told of
    std::map<int, bool> muted;
};

FakeSdk sdk;
std::mutex& m = sdk.m;
std::vector<Device> devices;
bool initialized = false;
int deviceNumber = -1;
YealinkDeviceAttached attached = nullptr;
YealinkDeviceRemoved removed = nullptr;
YealinkButtonTranslated translated = nullptr;
YealinkButtonTranslatedWithCid translatedWithCid = nullptr;
YealinkCallActionReport callAction = nullptr;
YealinkDialNumChanged dialNumber = nullptr;
YealinkFirstScanDone firstScan = nullptr;

Device* Find(unsigned short id)
{
    for (Device& d : devices)
        if (d.id == id) return &d;
    return nullptr;
}

// Called with m held.
void PostAttached(const Device& d)
{
    HeadsetDeviceInfo info = sdk.Info(d.id, d.productId, 0x6993, d.name);
    sdk.thread.Post([info] {
        YealinkDeviceAttached a;
        {
            std::lock_guard<std::mutex> lock(m);
            a = attached;
        }
        if (a) a(info);
        else Yealink_FreeDeviceInfo(info);
    });
}

void PostFirstScan()
{
    sdk.thread.Post([] {
        YealinkFirstScanDone f;
        {
            std::lock_guard<std::mutex> lock(m);
            f = firstScan;
        }
        if (f) f();
    });
}

// A call function: recorded, and the device's call moved to state (null: ended).
int CallTo(const char* what, unsigned short id, int callId, const YealinkContact* c, const char* state)
{
    if (c) sdk.Record("%s %u %i %s/%s", what, id, callId, c->name, c->number);
    else sdk.Record("%s %u %i", what, id, callId);
    std::lock_guard<std::mutex> lock(m);
    Device* d = Find(id);
    if (!d) return 2;
    if (!state) {
        d->calls.erase(callId);
        d->muted.erase(callId);
    } else if (*state) {
        d->calls[callId] = state;
    }
    return 0;
}

int Mute(const char* what, unsigned short id, int callId, bool on)
{
    sdk.Record("%s %u %i", what, id, callId);
    std::lock_guard<std::mutex> lock(m);
    Device* d = Find(id);
    if (!d || !d->calls.count(callId)) return 2;
    d->muted[callId] = on;
    return 0;
}

}  // namespace

extern "C" {

void FakeYealink_Reset()
{
    sdk.thread.Idle();
    sdk.ClearCalls();
    std::lock_guard<std::mutex> lock(m);
    devices.clear();
    deviceNumber = -1;
}

void FakeYealink_Attach(unsigned short id, unsigned short productId, const char* name)
{
    std::lock_guard<std::mutex> lock(m);
    devices.push_back({id, productId, name, {}, {}});
    if (initialized) PostAttached(devices.back());
}

void FakeYealink_Remove(unsigned short id, bool announce)
{
    std::lock_guard<std::mutex> lock(m);
    for (size_t i = 0; i < devices.size(); i++)
        if (devices[i].id == id) devices.erase(devices.begin() + (long)i);
    if (!initialized || !announce) return;
    sdk.thread.Post([id] {
        YealinkDeviceRemoved r;
        {
            std::lock_guard<std::mutex> lock(m);
            r = removed;
        }
        if (r) r(id);
    });
}

void FakeYealink_Button(unsigned short id, int callId, unsigned char input, bool pressed)
{
    sdk.thread.Post([=] {
        YealinkButtonTranslated t;
        YealinkButtonTranslatedWithCid c;
        {
            std::lock_guard<std::mutex> lock(m);
            t = translated;
            c = translatedWithCid;
        }
        // A real SDK reports through both once both are registered; the provider takes one.
        if (t) t(id, input, pressed);
        if (c) c(id, callId, input, pressed);
    });
}

void FakeYealink_CallAction(unsigned short id, int callId, unsigned char action, int count)
{
    sdk.thread.Post([=] {
        YealinkCallActionReport a;
        {
            std::lock_guard<std::mutex> lock(m);
            a = callAction;
        }
        for (int i = 0; a && i < count; i++) a(id, callId, action);
    });
}

void FakeYealink_DialNumber(unsigned short id, int callId, const char* number)
{
    char* text = sdk.Text(number);
    sdk.thread.Post([=] {
        YealinkDialNumChanged f;
        {
            std::lock_guard<std::mutex> lock(m);
            f = dialNumber;
        }
        if (f) f(id, callId, text);
        else Yealink_FreeString(text);
    });
}

void FakeYealink_Idle()
{
    sdk.thread.Idle();
}

bool FakeYealink_Call(unsigned short id, int callId, char* out, size_t cap)
{
    std::lock_guard<std::mutex> lock(m);
    Device* d = Find(id);
    if (!d) return false;
    auto c = d->calls.find(callId);
    std::string state = c == d->calls.end() ? "" : c->second;
    if (d->muted.count(callId) && d->muted[callId]) state += " muted";
    snprintf(out, cap, "%s", state.c_str());
    return true;
}

size_t FakeYealink_Calls(char* out, size_t cap)
{
    return sdk.Calls(out, cap);
}

void FakeYealink_ClearCalls()
{
    sdk.ClearCalls();
}

int FakeYealink_Outstanding()
{
    return sdk.Outstanding();
}

bool FakeYealink_Initialized()
{
    std::lock_guard<std::mutex> lock(m);
    return initialized;
}

void FakeYealink_SetDeviceNumber(int number)
{
    std::lock_guard<std::mutex> lock(m);
    deviceNumber = number;
}

// The SDK.

int Yealink_GetVersion(char* buffer, int size)
{
    sdk.Record("GetVersion");
    snprintf(buffer, (size_t)size, "fake 2.0");
    return 0;
}

void Yealink_SetAppID(const char* id)
{
    sdk.Record("SetAppID %s", id);
}

bool Yealink_Initialize(YealinkFirstScanDone first, YealinkDeviceAttached a, YealinkDeviceRemoved r, YealinkButtonRawHid,
                        YealinkButtonTranslated t, bool nonYealink)
{
    sdk.Record("Initialize %u", (unsigned)nonYealink);
    std::lock_guard<std::mutex> lock(m);
    firstScan = first;
    attached = a;
    removed = r;
    translated = t;
    initialized = true;
    for (const Device& d : devices) PostAttached(d);
    PostFirstScan();
    return true;
}

void Yealink_RegisterSdkLogCallBack(YealinkSdkLog) {}
void Yealink_RegisterPairingListCallback(YealinkPairingListChanged) {}

void Yealink_RegButtonInDataTranslatedWithCid(YealinkButtonTranslatedWithCid callback)
{
    std::lock_guard<std::mutex> lock(m);
    translatedWithCid = callback;
}

void Yealink_RegisterCallAction(YealinkCallActionReport callback)
{
    std::lock_guard<std::mutex> lock(m);
    callAction = callback;
}

void Yealink_RegisterDialNumChanged(YealinkDialNumChanged callback)
{
    std::lock_guard<std::mutex> lock(m);
    dialNumber = callback;
}

void Yealink_GetAttachedYealinkDevices(int* count, HeadsetDeviceInfo* infos)
{
    std::lock_guard<std::mutex> lock(m);
    int n = 0;
    for (const Device& d : devices)
        if (n < *count) {
            infos[n] = sdk.Info(d.id, d.productId, 0x6993, d.name);
            n++;
        }
    *count = n;
}

int Yealink_GetAttachedYealinkDeviceNumber()
{
    std::lock_guard<std::mutex> lock(m);
    return deviceNumber >= 0 ? deviceNumber : (int)devices.size();
}

void Yealink_FreeDeviceInfo(HeadsetDeviceInfo info)
{
    sdk.FreeInfo(info);
}

bool Yealink_IsYlHidStdHidSupported(unsigned short)
{
    return true;
}

int Yealink_SetHidWorkingState(unsigned short id, int state)
{
    sdk.Record("SetHidWorkingState %u %i", id, state);
    return 0;
}

unsigned* Yealink_GetSupportedFeatures(unsigned short, unsigned* count)
{
    return sdk.Features(count, YEALINK_FEATURE_CALL_CONTROL);
}

void Yealink_FreeSupportedFeatures(unsigned* features)
{
    sdk.FreeFeatures(features);
}

HeadsetSettings* Yealink_GetSettings(unsigned short)
{
    return sdk.Settings();
}

void Yealink_FreeDeviceSettings(HeadsetSettings* s)
{
    sdk.FreeSettings(s);
}

bool Yealink_IsPairedListSupported(unsigned short)
{
    return true;
}

HeadsetPairingList* Yealink_GetPairedList(unsigned short)
{
    return sdk.PairingList();
}

void Yealink_FreePairingList(HeadsetPairingList* l)
{
    sdk.FreePairingList(l);
}

void Yealink_FreeString(char* text)
{
    sdk.FreeText(text);
}

bool Yealink_IsFeatureSupported(unsigned short id, int feature)
{
    std::lock_guard<std::mutex> lock(m);
    return feature == YEALINK_FEATURE_CALL_CONTROL && Find(id);
}

int Yealink_IncomingCall(unsigned short id, int callId, YealinkContact* c) { return CallTo("IncomingCall", id, callId, c, "ringing"); }
int Yealink_OutgoingCall(unsigned short id, int callId, YealinkContact* c) { return CallTo("OutgoingCall", id, callId, c, "up"); }
int Yealink_HoldCall(unsigned short id, int callId, YealinkContact* c) { return CallTo("HoldCall", id, callId, c, "held"); }
int Yealink_UpdateContact(unsigned short id, int callId, YealinkContact* c) { return CallTo("UpdateContact", id, callId, c, ""); }
int Yealink_AnswerCall(unsigned short id, int callId) { return CallTo("AnswerCall", id, callId, nullptr, "up"); }
int Yealink_ResumeCall(unsigned short id, int callId) { return CallTo("ResumeCall", id, callId, nullptr, "up"); }
int Yealink_TerminateCall(unsigned short id, int callId) { return CallTo("TerminateCall", id, callId, nullptr, nullptr); }
int Yealink_MuteCall(unsigned short id, int callId) { return Mute("MuteCall", id, callId, true); }
int Yealink_UnmuteCall(unsigned short id, int callId) { return Mute("UnmuteCall", id, callId, false); }

bool Yealink_IsFirstScanForDevicesDone()
{
    return true;
}

void Yealink_Uninitialize()
{
    sdk.Record("Uninitialize");
    {
        std::lock_guard<std::mutex> lock(m);
        initialized = false;
    }
    sdk.thread.Idle();
    std::lock_guard<std::mutex> lock(m);
    attached = nullptr;
    removed = nullptr;
    translated = nullptr;
    translatedWithCid = nullptr;
    callAction = nullptr;
    dialNumber = nullptr;
    firstScan = nullptr;
}
}
