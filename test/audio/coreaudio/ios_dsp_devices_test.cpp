#include <gtest/gtest.h>

#include <thread>

#include "audio/headset/hook_keys.h"
#include "test/audio/coreaudio/ios_dsp_fixture.h"

namespace {

using IosDspDevices = IosDspTest;

TEST_F(IosDspDevices, HotPlugFromOtherThreadsIsReadAndReportedOncePerNotification)
{
    Create();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"\n"}));
    EXPECT_EQ(headsets->calls, (std::vector<std::string>{"usb "}));
    std::thread([] {
        CoreAudioSimAddDevice(UsbHeadset());
        CoreAudioSimAddDevice(Microphone("Mic", "mic"));
    }).join();
    EXPECT_TRUE(user.lists.empty());  // nothing before the core thread runs
    Pass(0);
    EXPECT_EQ(user.lists, (std::vector<void*>{nullptr, nullptr}));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"\n", "usb-headset\nusb-headset"}));
    EXPECT_EQ(headsets->calls.back(), "usb USB Headset 1a2b:3c4d");
    EXPECT_EQ(dsp->GetDeviceType(1), IAudioPhone::TYPE_HEADSET);
    EXPECT_EQ(dsp->GetDeviceCapabilities(1), 0x17u);
    EXPECT_STREQ(dsp->GetDeviceName(1), "USB Headset");
    EXPECT_STREQ(dsp->GetDeviceId(dsp->GetDeviceCount()), "\n");
    EXPECT_STREQ(dsp->GetDeviceName(0), "Default");

    int context = 0;
    dsp->QueryDevices(&context);
    EXPECT_EQ(user.lists.size(), 2u);  // from a later pass
    Pass(0);
    EXPECT_EQ(user.lists.back(), &context);
}

TEST_F(IosDspDevices, ProviderEventsNowOrByPolling)
{
    Create();
    headsets->calls.clear();
    std::thread([this] {
        headsets->user->EventsPending(headsets, true);
        headsets->user->EventsPending(headsets, true);
    }).join();
    Pass(0);
    Pass(99);
    EXPECT_TRUE(headsets->calls.empty());
    Pass(1);
    EXPECT_EQ(headsets->calls, (std::vector<std::string>{"events"}));
    Pass(100);
    EXPECT_EQ(headsets->Count("events"), 1);  // one timer for both

    // At once; a pending poll is dropped.
    headsets->user->EventsPending(headsets, true);
    Pass(0);
    headsets->user->EventsPending(headsets, false);
    Pass(0);
    EXPECT_EQ(headsets->Count("events"), 2);
    Pass(200);
    EXPECT_EQ(headsets->Count("events"), 2);
}

TEST_F(IosDspDevices, HookKeysBothWays)
{
    CoreAudioSimAddDevice(UsbHeadset("Evolve 75", "AppleUSB:Evolve 75:1"));
    CoreAudioSimAddDevice(Microphone("Mic", "mic"));
    CoreAudioSimAddDevice(Speaker("Out", "out"));
    Create();
    headsets->calls.clear();
    const char* id = dsp->GetDeviceId(1);
    dsp->StartHookDevice(id);
    dsp->SendHookKey(id, KEY_OFFHOOK, 3, "123", "Bob");
    dsp->StopHookDevice("mic\nout");
    dsp->Mute(true);
    EXPECT_EQ(headsets->calls, (std::vector<std::string>{"start AppleUSB:Evolve 75:1", "key AppleUSB:Evolve 75:1 147 3",
                                                         "stop mic", "mute"}));
    PlatformMainQueueDrain();
    EXPECT_EQ(PlatformAppDelegateTakeCalls(), (std::vector<std::string>{"setMicrophoneMute_:"}));

    headsets->user->HookKeyReceived("Evolve 75", KEY_EHS_TALK);
    headsets->user->HookKeyReceived("Mic", KEY_EHS_TALK);  // not a USB or Bluetooth entry
    EXPECT_EQ(user.keys, (std::vector<std::string>{"AppleUSB:Evolve 75:1\nAppleUSB:Evolve 75:1 129"}));
    EXPECT_EQ(Logged("AUDIO HookKeyReceived 0 81 Mic"), 1);

    dsp->ShellKey("DSP/HEADSET-HOOK", "");
    EXPECT_EQ(user.keys.size(), 2u);
    EXPECT_EQ(user.keys.back(), user.keys.front());
}

TEST_F(IosDspDevices, ShellKeys)
{
    Create();
    dsp->ShellKey("DSP/HEADSET-HOOK", "1");  // no headset entry
    EXPECT_TRUE(user.keys.empty());
    CoreAudioSimSetClockMode(SimClockMode::Manual);
    CoreAudioSimAddDevice(Microphone("Mic", "mic"));
    Pass(0);
    user.lists.clear();
    dsp->ShellKey("DSP/AUDIO-DEVICES-UPDATED", nullptr);
    EXPECT_EQ(user.lists, (std::vector<void*>{nullptr}));
    struct Step {
        const char* value;
        size_t lists;
    } plugged[] = {{"1", 2}, {"yes", 2}, {"0", 3}, {"", 3}, {nullptr, 3}, {"x", 4}};
    for (const Step& s : plugged) {
        dsp->ShellKey("DSP/HEADSET-PLUGGED", s.value);
        Pass(0);
        EXPECT_EQ(user.lists.size(), s.lists) << (s.value ? s.value : "null");
    }
    dsp->ShellKey("PHONE/AUDIO-FOCUS-LOSS", "1");
    EXPECT_EQ(Logged("Audio focus loss 1"), 1);
}

TEST_F(IosDspDevices, CloseWaitsForTheProviderAndQueuedQueries)
{
    Create();
    bool deleted = false;
    headsets->deleted = &deleted;
    headsets->closeAtOnce = false;
    user.calls.Call([&] {
        dsp->QueryDevices(nullptr);
        dsp->Close();
        dsp->QueryDevices(nullptr);  // closing: nothing
    });
    Pass(0);
    EXPECT_EQ(user.closed, 0);
    EXPECT_EQ(user.lists.size(), 0u);  // the queued query ran but reports nothing while closing
    EXPECT_EQ(headsets->Count("close"), 1);
    user.calls.Call([&] { headsets->user->CloseHeadsetProviderComplete(headsets); });
    EXPECT_FALSE(deleted);  // not while it is still on the stack
    Pass(0);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(user.closed, 1);
    EXPECT_TRUE(user.calls.NoneInside());
    // The listener is gone with the device side: a device change reaches nobody.
    CoreAudioSimAddDevice(Microphone("Mic", "mic"));
    EXPECT_EQ(ios_dsp::Instance(), dsp);
    delete dsp;
    dsp = nullptr;
    EXPECT_EQ(ios_dsp::Instance(), nullptr);
}

TEST_F(IosDspDevices, FrameLengthsOutsideTheBuffersAreRefused)
{
    for (int refused : {0, -160, 488, 960, 100}) EXPECT_EQ(IAudioPhone::Create(mux, &log, refused, nullptr, nullptr), nullptr) << refused;
    IAudioPhone* phone = IAudioPhone::Create(mux, &log, 480, nullptr, nullptr);
    ASSERT_NE(phone, nullptr);
    RecordingPhoneUser u;
    phone->SetUser(&u);
    u.calls.Call([&] {
        phone->QueryDevices(&u);
        phone->Close();
    });
    Pass(0);
    EXPECT_EQ(u.closed, 1);
    EXPECT_TRUE(u.calls.NoneInside());
    delete phone;
}

}  // namespace
