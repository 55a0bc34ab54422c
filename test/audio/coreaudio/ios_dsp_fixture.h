#pragma once
// The fixture of the call audio device's tests: a simulated device table, a loop on a clock the
// test moves, a recording headset provider and user, and the device's log lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/coreaudio/ios_dsp.h"
#include "platform/app_bridge/app_delegate_testing.h"
#include "platform/coreaudio/coreaudio_testing.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "test/sdk/common/loop/no_result_inside_call.h"

// What the device reaches of the IosDsp's internals in tests.
class IosDspTestAccess {
public:
    explicit IosDspTestAccess(ios_dsp* d) : d(d) {}
    SampleRing<ios_dsp::captureRingSize>& Capture() { return d->capture; }
    SampleRing<ios_dsp::playbackRingSize>& Playback() { return d->playback; }
    u32 Watchdog() { return d->watchdog.load(); }
    OSType Subtype() { return d->subtype; }
    bool HasConverters() { return d->inputConverter || d->outputConverter; }
    std::string Route() { return std::to_string(d->handset) + std::to_string(d->handsfree) + std::to_string(d->headset); }
    void JoinStart() { d->JoinStartThread(); }

private:
    ios_dsp* d;
};

class FakeHeadsets : public IHeadsetProvider {
public:
    ~FakeHeadsets() override
    {
        if (deleted) *deleted = true;
    }
    void Initialize(UHeadsetProvider* u) override { user = u; }
    void UsbDevicesChanged(unsigned count, const char* const* names, const u16* vendorIds, const u16* productIds) override
    {
        std::string s;
        for (unsigned i = 0; i < count; i++) {
            char ids[32];
            snprintf(ids, sizeof(ids), " %04x:%04x", vendorIds[i], productIds[i]);
            s += (i ? ";" : "") + std::string(names[i]) + ids;
        }
        calls.push_back("usb " + s);
    }
    u16 GetHeadsetIds(const char*, u16*) override { return 0; }
    void StartHookDevice(const char* n) override { calls.push_back(std::string("start ") + n); }
    void StopHookDevice(const char* n) override { calls.push_back(std::string("stop ") + n); }
    void SendHookKey(const char* n, u8 key, u8 callId, const char*, const char*) override
    {
        calls.push_back("key " + std::string(n) + " " + std::to_string(key) + " " + std::to_string(callId));
    }
    void Mute(bool on) override { calls.push_back(on ? "mute" : "unmute"); }
    void Close() override
    {
        calls.push_back("close");
        if (closeAtOnce) user->CloseHeadsetProviderComplete(this);
    }
    void ProcessEvents() override { calls.push_back("events"); }
    void TcpSocketRecvResult(const void* data, size_t len) override { received.append((const char*)data, len); }
    void TcpSocketShutdown() override { calls.push_back("tcp shutdown"); }

    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }

    UHeadsetProvider* user = nullptr;
    std::vector<std::string> calls;
    std::string received;
    bool closeAtOnce = true;
    bool* deleted = nullptr;
};

class RecordingPhoneUser : public UAudioPhone {
public:
    void AudioExec(IAudioExec* exec) override
    {
        frames++;
        if (onFrame) onFrame();
    }
    void AudioDeviceList(void* context) override
    {
        lists.push_back(context);
        calls.Result("AudioDeviceList");
    }
    void HookKeyReceived(const char* deviceId, u8 key) override { keys.push_back(std::string(deviceId) + " " + std::to_string(key)); }
    void CloseAudioPhoneComplete() override
    {
        closed++;
        calls.Result("CloseAudioPhoneComplete");
    }

    int frames = 0;
    std::function<void()> onFrame;
    std::vector<void*> lists;
    std::vector<std::string> keys;
    int closed = 0;
    NoResultInsideCall calls;  // the test's calls whose results come from a later pass
};

class DspLog : public IInstanceLog {
public:
    const char* GetAppName() override { return "audio"; }
    const char* GetAppDomain() override { return ""; }
};

class IosDspTest : public testing::Test {
protected:
    void SetUp() override
    {
        CoreAudioSimReset();
        PlatformMainQueueDrain();
        PlatformAppDelegateTakeCalls();
        mux = IoMux::Create(false, 0, false);
        mux->SetClock(&clock);
        savedSleep = ios_dsp_sleep;
        // While the device clock is run by hand, the stop handshake's waits are its I/O cycles.
        ios_dsp_sleep = [](unsigned) {
            sleeps++;
            CoreAudioSimPump(5);
        };
        sleeps = 0;
        logFrom = PlatformLogNextId();
    }
    void TearDown() override
    {
        if (dsp) CloseDsp();
        EXPECT_FALSE(mux->HasQueuedCalls());
        EXPECT_EQ(mux->RegisteredDescriptors(), 0);
        delete mux;
        ios_dsp_sleep = savedSleep;
        EXPECT_TRUE(CoreAudioSimUnits().empty()) << "a unit outlived the device";
        EXPECT_EQ(CoreAudioSimConverters(), 0u);
        CoreAudioSimReset();
    }

    void Create(unsigned frameSamples8k = 160)
    {
        headsets = new FakeHeadsets;
        dsp = static_cast<ios_dsp*>(IAudioPhone::Create(mux, &log, (int)frameSamples8k, nullptr, headsets));
        ASSERT_NE(dsp, nullptr);
        dsp->SetUser(&user);
        access = std::make_unique<IosDspTestAccess>(dsp);
    }
    void CloseDsp()
    {
        dsp->Close();
        for (int i = 0; i < 10 && !user.closed; i++) Pass(0);
        EXPECT_EQ(user.closed, 1);
        delete dsp;
        dsp = nullptr;
    }
    // One loop pass after ms: the pipe, the due timers, the posted calls.
    void Pass(unsigned ms)
    {
        clock.Advance(ms);
        mux->RefreshClock();
        if (dsp) static_cast<UIoContext*>(dsp)->IoContextNotify(true, false);
        mux->FireTimers();
        mux->RunExecs();
    }
    // ms of time in 10-ms steps, each an I/O cycle of the simulated hardware (when its clock is
    // run by hand) and then a loop pass.
    void Advance(unsigned ms)
    {
        for (unsigned t = 0; t < ms; t += 10) {
            unsigned step = ms - t < 10 ? ms - t : 10;
            CoreAudioSimPump(step);
            Pass(step);
        }
    }
    // Starts the device and lets the start thread finish.
    void Start(const char* id, unsigned rate = 16000)
    {
        dsp->StartDevice(id, 0, rate, rate);
        access->JoinStart();
    }
    // The device's log lines since the test began (or the last call) that contain text.
    int Logged(const std::string& text)
    {
        int n = 0;
        for (const PlatformLogMessage& m : PlatformLogRead(logFrom)) n += m.text.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> Ids()
    {
        std::vector<std::string> ids;
        for (unsigned i = 0; i < dsp->GetDeviceCount(); i++) ids.push_back(dsp->GetDeviceId(i));
        return ids;
    }

    static inline int sleeps = 0;
    FakeClock clock;
    IoMux* mux = nullptr;
    DspLog log;
    RecordingPhoneUser user;
    FakeHeadsets* headsets = nullptr;
    ios_dsp* dsp = nullptr;
    std::unique_ptr<IosDspTestAccess> access;
    uint64_t logFrom = 0;
    void (*savedSleep)(unsigned) = nullptr;
};

inline SimAudioDevice UsbHeadset(const std::string& name = "USB Headset", const std::string& uid = "usb-headset",
                                 double rate = 16000)
{
    return {name, uid, name + ":1a2b:3C4d", kAudioDeviceTransportTypeUSB, 1, 2, rate};
}
inline SimAudioDevice Microphone(const std::string& name, const std::string& uid, double rate = 16000)
{
    return {name, uid, "", kAudioDeviceTransportTypeBuiltIn, 1, 0, rate};
}
inline SimAudioDevice Speaker(const std::string& name, const std::string& uid, double rate = 16000)
{
    return {name, uid, "", kAudioDeviceTransportTypeBuiltIn, 0, 2, rate};
}
