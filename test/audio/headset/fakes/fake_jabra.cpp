// A Jabra SDK library for the tests: the functions the provider looks up, over simulated devices.
#include "test/audio/headset/fakes/fake_jabra.h"

#include <vector>

#include "audio/headset/jabra/jabra_sdk.h"
#include "test/audio/headset/fakes/fake_sdk_common.h"

namespace {

struct Device {
    unsigned short id, productId;
    std::string name;
    FakeJabraDevice state;
};

FakeSdk sdk;
std::mutex& m = sdk.m;
std::vector<Device> devices;
bool lockBusy = false;
bool initialized = false;
JabraDeviceAttached attached = nullptr;
JabraDeviceRemoved removed = nullptr;
JabraButtonTranslated translated = nullptr;
JabraFirstScanDone firstScan = nullptr;
JabraDevLog devLog = nullptr;

FakeSdkThread& Thread()
{
    return sdk.thread;
}

Device* Find(unsigned short id)
{
    for (Device& d : devices)
        if (d.id == id) return &d;
    return nullptr;
}

// Called with m held.
HeadsetDeviceInfo Info(const Device& d)
{
    return sdk.Info(d.id, d.productId, 0x0B0E, d.name);
}

void PostAttached(const Device& d)
{
    HeadsetDeviceInfo info = Info(d);
    sdk.outstanding++;
    char* log = strdup("attached");
    Thread().Post([info, log] {
        JabraDevLog l;
        JabraDeviceAttached a;
        {
            std::lock_guard<std::mutex> lock(m);
            l = devLog;
            a = attached;
        }
        if (l) l(info.deviceId, log);
        else Jabra_FreeString(log);
        if (a) a(info);
        else Jabra_FreeDeviceInfo(info);
    });
}

unsigned SetState(const char* what, unsigned short id, bool FakeJabraDevice::*field, bool on)
{
    sdk.Record("%s %u %u", what, id, (unsigned)on);
    std::lock_guard<std::mutex> lock(m);
    Device* d = Find(id);
    if (!d) return 1;
    d->state.*field = on;
    return 0;
}

bool Has(unsigned short id)
{
    std::lock_guard<std::mutex> lock(m);
    return Find(id) != nullptr;
}

}  // namespace

extern "C" {

void FakeJabra_Reset()
{
    Thread().Idle();
    sdk.ClearCalls();
    std::lock_guard<std::mutex> lock(m);
    devices.clear();
    lockBusy = false;
}

void FakeJabra_Attach(unsigned short id, unsigned short productId, const char* name)
{
    std::lock_guard<std::mutex> lock(m);
    devices.push_back({id, productId, name, {}});
    if (initialized) PostAttached(devices.back());
}

void FakeJabra_Remove(unsigned short id, bool announce)
{
    std::lock_guard<std::mutex> lock(m);
    for (size_t i = 0; i < devices.size(); i++)
        if (devices[i].id == id) devices.erase(devices.begin() + (long)i);
    if (!initialized || !announce) return;
    Thread().Post([id] {
        JabraDeviceRemoved r;
        {
            std::lock_guard<std::mutex> lock(m);
            r = removed;
        }
        if (r) r(id);
    });
}

void FakeJabra_Button(unsigned short id, unsigned char input, bool pressed, int count)
{
    Thread().Post([=] {
        JabraButtonTranslated t;
        {
            std::lock_guard<std::mutex> lock(m);
            t = translated;
        }
        for (int i = 0; t && i < count; i++) t(id, input, (i % 2 == 0) == pressed);
    });
}

void FakeJabra_FirstScan()
{
    Thread().Post([] {
        JabraFirstScanDone f;
        {
            std::lock_guard<std::mutex> lock(m);
            f = firstScan;
        }
        if (f) f();
    });
}

void FakeJabra_Idle()
{
    Thread().Idle();
}

bool FakeJabra_Device(unsigned short id, FakeJabraDevice* out)
{
    std::lock_guard<std::mutex> lock(m);
    Device* d = Find(id);
    if (d) *out = d->state;
    return d != nullptr;
}

size_t FakeJabra_Calls(char* out, size_t cap)
{
    return sdk.Calls(out, cap);
}

void FakeJabra_ClearCalls()
{
    sdk.ClearCalls();
}

int FakeJabra_Outstanding()
{
    return sdk.Outstanding();
}

void FakeJabra_SetLockBusy(bool busy)
{
    std::lock_guard<std::mutex> lock(m);
    lockBusy = busy;
}

bool FakeJabra_Initialized()
{
    std::lock_guard<std::mutex> lock(m);
    return initialized;
}

// The SDK.

unsigned Jabra_GetVersion(char* buffer, int size)
{
    sdk.Record("GetVersion");
    snprintf(buffer, (size_t)size, "fake 1.0");
    return 0;
}

const char* Jabra_GetReturnCodeString(unsigned code)
{
    return code ? "Fail" : "Return_Ok";
}

void Jabra_SetAppID(const char* id)
{
    sdk.Record("SetAppID %s", id);
}

bool Jabra_InitializeV2(JabraFirstScanDone first, JabraDeviceAttached a, JabraDeviceRemoved r, JabraButtonRawHid,
                        JabraButtonTranslated t, bool nonJabra, void* config)
{
    sdk.Record("InitializeV2 %u %s", (unsigned)nonJabra, config ? "config" : "null");
    std::lock_guard<std::mutex> lock(m);
    firstScan = first;
    attached = a;
    removed = r;
    translated = t;
    initialized = true;
    for (const Device& d : devices) PostAttached(d);
    FakeJabra_FirstScan();
    return true;
}

void Jabra_RegisterDevLogCallback(JabraDevLog callback)
{
    std::lock_guard<std::mutex> lock(m);
    devLog = callback;
}

void Jabra_ConfigureLogging(int destination, int level)
{
    sdk.Record("ConfigureLogging %i %i", destination, level);
}

void Jabra_RegisterPairingListCallback(JabraPairingListChanged) {}

void Jabra_GetAttachedJabraDevices(int* count, HeadsetDeviceInfo* infos)
{
    std::lock_guard<std::mutex> lock(m);
    int n = 0;
    for (const Device& d : devices)
        if (n < *count) infos[n++] = Info(d);
    *count = n;
}

void Jabra_FreeDeviceInfo(HeadsetDeviceInfo info)
{
    sdk.FreeInfo(info);
}

bool Jabra_IsGnHidStdHidSupported(unsigned short id)
{
    return Has(id);
}

unsigned Jabra_SetHidWorkingState(unsigned short id, int state)
{
    sdk.Record("SetHidWorkingState %u %i", id, state);
    return 0;
}

unsigned* Jabra_GetSupportedFeatures(unsigned short, unsigned* count)
{
    return sdk.Features(count, JABRA_FEATURE_DEVICE_LOG);
}

void Jabra_FreeSupportedFeatures(unsigned* features)
{
    sdk.FreeFeatures(features);
}

const char* Jabra_GetErrorString(unsigned status)
{
    return status ? "Error" : "No error";
}

HeadsetSettings* Jabra_GetSettings(unsigned short)
{
    return sdk.Settings();
}

void Jabra_FreeDeviceSettings(HeadsetSettings* s)
{
    sdk.FreeSettings(s);
}

bool Jabra_IsPairingListSupported(unsigned short id)
{
    return Has(id);
}

HeadsetPairingList* Jabra_GetPairingList(unsigned short)
{
    return sdk.PairingList();
}

void Jabra_FreePairingList(HeadsetPairingList* l)
{
    sdk.FreePairingList(l);
}

void Jabra_FreeString(char* text)
{
    sdk.FreeText(text);
}

bool Jabra_IsLocked(unsigned short id)
{
    std::lock_guard<std::mutex> lock(m);
    Device* d = Find(id);
    return d && d->state.locked;
}

unsigned Jabra_GetLock(unsigned short id)
{
    sdk.Record("GetLock %u", id);
    std::lock_guard<std::mutex> lock(m);
    Device* d = Find(id);
    if (!d || lockBusy) return 1;
    d->state.locked = true;
    return 0;
}

unsigned Jabra_ReleaseLock(unsigned short id)
{
    sdk.Record("ReleaseLock %u", id);
    std::lock_guard<std::mutex> lock(m);
    if (Device* d = Find(id)) d->state.locked = false;
    return 0;
}

bool Jabra_IsFeatureSupported(unsigned short id, int feature)
{
    return feature == JABRA_FEATURE_DEVICE_LOG && Has(id);
}

unsigned Jabra_EnableDevLog(unsigned short id, bool on)
{
    return SetState("EnableDevLog", id, &FakeJabraDevice::devLog, on);
}

bool Jabra_IsRingerSupported(unsigned short id) { return Has(id); }
bool Jabra_IsOnlineSupported(unsigned short id) { return Has(id); }
bool Jabra_IsHoldSupported(unsigned short id) { return Has(id); }
bool Jabra_IsOffHookSupported(unsigned short id) { return Has(id); }
bool Jabra_IsMuteSupported(unsigned short id) { return Has(id); }

unsigned Jabra_SetRinger(unsigned short id, bool on) { return SetState("SetRinger", id, &FakeJabraDevice::ringer, on); }
unsigned Jabra_SetOnline(unsigned short id, bool on) { return SetState("SetOnline", id, &FakeJabraDevice::online, on); }
unsigned Jabra_SetHold(unsigned short id, bool on) { return SetState("SetHold", id, &FakeJabraDevice::hold, on); }
unsigned Jabra_SetOffHook(unsigned short id, bool on) { return SetState("SetOffHook", id, &FakeJabraDevice::offHook, on); }
unsigned Jabra_SetMute(unsigned short id, bool on) { return SetState("SetMute", id, &FakeJabraDevice::mute, on); }

bool Jabra_IsFirstScanForDevicesDone()
{
    return true;
}

void Jabra_Uninitialize()
{
    sdk.Record("Uninitialize");
    {
        std::lock_guard<std::mutex> lock(m);
        initialized = false;
    }
    // No callback after this returns: what was posted runs first, then none is called.
    Thread().Idle();
    std::lock_guard<std::mutex> lock(m);
    attached = nullptr;
    removed = nullptr;
    translated = nullptr;
    firstScan = nullptr;
    devLog = nullptr;
}
}
