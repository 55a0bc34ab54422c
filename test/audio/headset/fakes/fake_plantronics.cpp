// A Plantronics Spokes SDK for the tests: the plain functions and the objects the provider uses,
// over simulated headsets that keep what they were told of each call and of the mute.
#include "test/audio/headset/fakes/fake_plantronics.h"

#include <map>
#include <string>
#include <vector>

#include "audio/headset/plantronics/plantronics_sdk.h"
#include "sdk/common/text/str_utf.h"
#include "test/audio/headset/fakes/fake_sdk_common.h"

namespace {

struct Device {
    std::string path, name;
    unsigned short productId, vendorId;
    bool attached;
};

FakeSdk sdk;
std::mutex& m = sdk.m;
std::vector<Device> devices;
std::string activePath, activeName;
std::map<std::string, int> failures;
std::map<int, std::string> calls;  // state of each call the headset was told of
int muted = -1;
bool runtime = false;
int handedOut = 0;  // objects not released
ISpokesSessionManagerEvents* managerSink = nullptr;
ISpokesCallEvents* callSink = nullptr;

std::wstring Wide(const std::string& text)
{
    std::vector<u16> units(text.size() + 1);
    int n = str::to_ucs2(text.c_str(), units.data(), (int)units.size());
    return std::wstring(units.begin(), units.begin() + n);
}

std::string Narrow(const wchar_t* text)
{
    if (!text) return "-";
    std::vector<u16> units;
    for (; *text; text++) units.push_back((u16)*text);
    units.push_back(0);
    std::string out(units.size() * 3 + 1, '\0');
    out.resize(str::from_ucs2(units.data(), out.data(), (unsigned)out.size()));
    return out;
}

// Called with m held.
int Failure(const char* operation)
{
    auto f = failures.find(operation);
    return f == failures.end() ? 0 : f->second;
}

Device* Find(const std::string& path)
{
    for (Device& d : devices)
        if (d.path == path) return &d;
    return nullptr;
}

// Copies text into the SDK caller's buffer of size wide characters.
void Copy(const std::string& text, wchar_t* out, int size)
{
    std::wstring w = Wide(text);
    if (size <= 0) return;
    size_t n = w.size() < (size_t)size - 1 ? w.size() : (size_t)size - 1;
    w.copy(out, n);
    out[n] = 0;
}

class FakeDevice final : public ISpokesDevice {
public:
    explicit FakeDevice(const std::string& path) : path(path) {}
    void Release() override
    {
        {
            std::lock_guard<std::mutex> lock(m);
            handedOut--;
        }
        delete this;
    }
    unsigned short getProductId() override { return With([](Device& d) { return (int)d.productId; }); }
    unsigned short getVendorId() override { return With([](Device& d) { return (int)d.vendorId; }); }
    int getDevicePath(wchar_t* out, int size) override
    {
        std::lock_guard<std::mutex> lock(m);
        if (int code = Failure("getDevicePath")) return code;
        Copy(path, out, size);
        return 0;
    }
    int getName(wchar_t* out, int bytes) override
    {
        std::lock_guard<std::mutex> lock(m);
        Device* d = Find(path);
        if (int code = d ? Failure("getName") : 4) return code;
        Copy(d->name, out, bytes / (int)sizeof(wchar_t));
        return 0;
    }
    bool isAttached() override { return With([](Device& d) { return (int)d.attached; }); }
    bool attach() override
    {
        sdk.Record("attach %s", path.c_str());
        std::lock_guard<std::mutex> lock(m);
        Device* d = Find(path);
        if (!d || Failure("attach")) return false;
        d->attached = true;
        return true;
    }

private:
    template <class F>
    unsigned short With(F f)
    {
        std::lock_guard<std::mutex> lock(m);
        Device* d = Find(path);
        return d ? (unsigned short)f(*d) : 0;
    }

    std::string path;
};

// Called with m held.
FakeDevice* HandOut(const std::string& path)
{
    handedOut++;
    return new FakeDevice(path);
}

std::string Contact(ISpokesCall* call, ISpokesContact* c)
{
    return std::to_string(call->getId()) + " name=" + Narrow(c->getName()) + " phone=" + Narrow(c->getPhone()) +
           " address=" + Narrow(c->getAddress()) + " id=" + std::to_string(c->getId());
}

// A call-command operation: recorded with what the call and contact objects answer, and the
// headset's call moved to state (null: ended).
int CallTo(const char* what, ISpokesCall* call, ISpokesContact* c, const char* state)
{
    sdk.Record("%s %s", what, Contact(call, c).c_str());
    std::lock_guard<std::mutex> lock(m);
    if (int code = Failure(what)) return code;
    if (state) calls[call->getId()] = state;
    else calls.erase(call->getId());
    return 0;
}

class FakeCallCommand final : public ISpokesCallCommand {
public:
    void Release() override
    {
        sdk.Record("Release callCommand");
        std::lock_guard<std::mutex> lock(m);
        handedOut--;
    }
    int incomingCall(ISpokesCall* call, ISpokesContact* c, int ringTone, int route) override
    {
        if (ringTone || route) return 2;
        return CallTo("incomingCall", call, c, "ringing");
    }
    int outgoingCall(ISpokesCall* call, ISpokesContact* c, int route) override
    {
        return route ? 2 : CallTo("outgoingCall", call, c, "up");
    }
    int terminateCall(ISpokesCall* call, ISpokesContact* c) override { return CallTo("terminateCall", call, c, nullptr); }
    int answeredCall(ISpokesCall* call, ISpokesContact* c) override { return CallTo("answeredCall", call, c, "up"); }
    int holdCall(ISpokesCall* call, ISpokesContact* c) override { return CallTo("holdCall", call, c, "held"); }
    int resumeCall(ISpokesCall* call, ISpokesContact* c) override { return CallTo("resumeCall", call, c, "up"); }
    int muteCall(bool on) override
    {
        sdk.Record("muteCall %u", (unsigned)on);
        std::lock_guard<std::mutex> lock(m);
        if (int code = Failure("muteCall")) return code;
        muted = on;
        return 0;
    }
} callCommand;

class FakeUserPreference final : public ISpokesUserPreference {
public:
    void takeSessionValue(unsigned value) override { sdk.Record("takeSessionValue %u", value); }
} preference;

class FakeSession final : public ISpokesSession {
public:
    void Release() override
    {
        sdk.Record("Release session");
        std::lock_guard<std::mutex> lock(m);
        handedOut--;
    }
    int getSessionValue(unsigned* value) override
    {
        *value = 77;
        return 0;
    }
    int registerCallback(ISpokesCallEvents* events) override
    {
        sdk.Record("registerCallback call");
        std::lock_guard<std::mutex> lock(m);
        if (int code = Failure("registerCallback call")) return code;
        callSink = events;
        return 0;
    }
    int unregisterCallback(ISpokesCallEvents*) override
    {
        sdk.Record("unregisterCallback call");
        {
            std::lock_guard<std::mutex> lock(m);
            callSink = nullptr;
        }
        // No sink call is under way once this returns.
        sdk.thread.Idle();
        return 0;
    }
    int getCallCommand(ISpokesCallCommand** out) override
    {
        sdk.Record("getCallCommand");
        std::lock_guard<std::mutex> lock(m);
        if (int code = Failure("getCallCommand")) return code;
        handedOut++;
        *out = &callCommand;
        return 0;
    }
    int getActiveDevice(ISpokesDevice** out) override
    {
        std::lock_guard<std::mutex> lock(m);
        if (activePath.empty() || !Find(activePath)) return 4;
        *out = HandOut(activePath);
        return 0;
    }
    int getActiveDeviceName(wchar_t* out, int bytes) override
    {
        std::lock_guard<std::mutex> lock(m);
        if (int code = Failure("getActiveDeviceName")) return code;
        Copy(activeName, out, bytes / (int)sizeof(wchar_t));
        return 0;
    }
} session;

class FakeSessionManager final : public ISpokesSessionManager {
public:
    int registerSession(const wchar_t* name, ISpokesSession** out) override
    {
        sdk.Record("registerSession %s", Narrow(name).c_str());
        std::lock_guard<std::mutex> lock(m);
        if (int code = Failure("registerSession")) return code;
        handedOut++;
        *out = &session;
        return 0;
    }
    int unregisterSession(ISpokesSession*) override
    {
        sdk.Record("unregisterSession");
        return 0;
    }
    int registerCallback(ISpokesSessionManagerEvents* events) override
    {
        sdk.Record("registerCallback sessionManager");
        std::vector<std::string> present;
        {
            std::lock_guard<std::mutex> lock(m);
            if (int code = Failure("registerCallback sessionManager")) return code;
            managerSink = events;
            for (const Device& d : devices) present.push_back(d.path);
        }
        // The headsets already there arrive as soon as someone listens.
        for (const std::string& path : present) PostDeviceState(path, true);
        return 0;
    }
    int unregisterCallback(ISpokesSessionManagerEvents*) override
    {
        sdk.Record("unregisterCallback sessionManager");
        {
            std::lock_guard<std::mutex> lock(m);
            managerSink = nullptr;
        }
        sdk.thread.Idle();
        return 0;
    }
    int getUserPreference(ISpokesUserPreference** out) override
    {
        sdk.Record("getUserPreference");
        std::lock_guard<std::mutex> lock(m);
        if (int code = Failure("getUserPreference")) return code;
        *out = &preference;
        return 0;
    }
    int getDeviceForPath(const wchar_t* path, ISpokesDevice** out) override
    {
        std::string p = Narrow(path);
        std::lock_guard<std::mutex> lock(m);
        if (int code = Find(p) ? Failure("getDeviceForPath") : 4) return code;
        *out = HandOut(p);
        return 0;
    }

    static void PostDeviceState(const std::string& path, bool attached)
    {
        sdk.thread.Post([path = Wide(path), attached] {
            ISpokesSessionManagerEvents* sink;
            {
                std::lock_guard<std::mutex> lock(m);
                sink = managerSink;
            }
            SpokesDeviceStateArgs args = {attached ? 1 : 0, path.c_str()};
            if (sink) sink->onDeviceStateChanged(&args);
        });
    }
} sessionManager;

}  // namespace

extern "C" {

void FakePlantronics_Reset()
{
    sdk.thread.Idle();
    sdk.ClearCalls();
    std::lock_guard<std::mutex> lock(m);
    devices.clear();
    activePath.clear();
    activeName.clear();
    failures.clear();
    calls.clear();
    muted = -1;
}

void FakePlantronics_Attach(const char* path, const char* name, unsigned short productId, unsigned short vendorId,
                            bool announce)
{
    bool listening;
    {
        std::lock_guard<std::mutex> lock(m);
        devices.push_back({path, name, productId, vendorId, false});
        listening = managerSink;
    }
    if (announce && listening) FakeSessionManager::PostDeviceState(path, true);
}

void FakePlantronics_Remove(const char* path, bool announce)
{
    {
        std::lock_guard<std::mutex> lock(m);
        for (size_t i = 0; i < devices.size(); i++)
            if (devices[i].path == path) devices.erase(devices.begin() + (long)i);
    }
    if (announce) FakeSessionManager::PostDeviceState(path, false);
}

void FakePlantronics_SetActive(const char* path, const char* name)
{
    std::lock_guard<std::mutex> lock(m);
    activePath = path ? path : "";
    activeName = name ? name : "";
}

void FakePlantronics_Event(const char* path, int deviceState, int eventKind, int callId, int count, bool toCallSink)
{
    sdk.thread.Post([=, path = Wide(path)] {
        ISpokesSessionManagerEvents* manager;
        ISpokesCallEvents* call;
        {
            std::lock_guard<std::mutex> lock(m);
            manager = managerSink;
            call = callSink;
        }
        SpokesCallStateArgs args = {eventKind, deviceState, callId, path.c_str()};
        for (int i = 0; i < count; i++) {
            if (toCallSink && call) call->onCallStateChanged(&args);
            else if (!toCallSink && manager) manager->onCallStateChanged(&args);
        }
    });
}

void FakePlantronics_Fail(const char* operation, int code)
{
    std::lock_guard<std::mutex> lock(m);
    if (code) failures[operation] = code;
    else failures.erase(operation);
}

void FakePlantronics_Idle()
{
    sdk.thread.Idle();
}

void FakePlantronics_Call(int callId, char* out, size_t cap)
{
    std::lock_guard<std::mutex> lock(m);
    auto c = calls.find(callId);
    snprintf(out, cap, "%s", c == calls.end() ? "" : c->second.c_str());
}

int FakePlantronics_Muted()
{
    std::lock_guard<std::mutex> lock(m);
    return muted;
}

size_t FakePlantronics_Calls(char* out, size_t cap)
{
    return sdk.Calls(out, cap);
}

void FakePlantronics_ClearCalls()
{
    sdk.ClearCalls();
}

int FakePlantronics_Outstanding()
{
    std::lock_guard<std::mutex> lock(m);
    return handedOut;
}

bool FakePlantronics_Initialized()
{
    std::lock_guard<std::mutex> lock(m);
    return runtime;
}

// The SDK's plain functions.

void InitLogger(void*, void*, void*, void*, void*)
{
    sdk.Record("InitLogger");
}

int SetLogLevel(int level)
{
    sdk.Record("SetLogLevel %i", level);
    std::lock_guard<std::mutex> lock(m);
    return Failure("SetLogLevel");
}

int InitSpokesRuntime()
{
    sdk.Record("InitSpokesRuntime");
    std::lock_guard<std::mutex> lock(m);
    if (int code = Failure("InitSpokesRuntime")) return code;
    runtime = true;
    return 0;
}

int getSessionManager(ISpokesSessionManager** out)
{
    sdk.Record("getSessionManager");
    std::lock_guard<std::mutex> lock(m);
    if (int code = Failure("getSessionManager")) return code;
    *out = &sessionManager;
    return 0;
}

void ShutDownSpokesRuntime()
{
    sdk.Record("ShutDownSpokesRuntime");
    std::lock_guard<std::mutex> lock(m);
    runtime = false;
}

void StopLogger()
{
    sdk.Record("StopLogger");
}
}
