// The Plantronics provider inside the composite the audio device holds, over the fake Spokes SDK:
// loading, the calls told to the headset, the headset's call-state events as hook keys, mute,
// headsets arriving and leaving, events from the library's thread while the core thread serves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "audio/headset/composite/headset_provider_composite.h"
#include "audio/headset/hook_keys.h"
#include "audio/headset/plantronics/plantronics_sdk.h"
#include "platform/log/platform_log.h"
#include "test/audio/headset/fakes/fake_plantronics.h"
#include "test/audio/headset/headset_provider_fixture.h"

namespace {

constexpr u16 kPlantronics = 0x047F;

class PlantronicsTest : public HeadsetProviderTest<FakePlantronicsControl, HeadsetProvider> {
protected:
    static constexpr const char* kPath = "usb:1-2";
    static constexpr const char* kName = "Plantronics Blackwire 3220";

    void TearDown() override
    {
        HeadsetProviderTest::TearDown();
        EXPECT_EQ(user.closed, std::vector<IHeadsetProvider*>{&headsets});
        EXPECT_FALSE(fake.Initialized()) << "the runtime shut down";
    }
    // Loaded with the one headset attached and active, which is the hook device.
    void LoadWithHeadset()
    {
        fake.Attach(kPath, kName, 0xC056, kPlantronics, true);
        fake.SetActive(kPath, kName);
        Usb(kPlantronics);
        ASSERT_TRUE(fake.Initialized());
        Pump();
        headsets.StartHookDevice(kName);
        Calls();
    }
    Lines Calls()
    {
        Lines lines = RecordedCalls();
        fake.ClearCalls();
        return lines;
    }
    std::string Call(int callId)
    {
        char state[64] = {};
        fake.Call(callId, state, sizeof(state));
        return state;
    }
    void Key(u8 key, u8 callId, const char* number = "100", const char* name = "Ann")
    {
        headsets.SendHookKey(kName, key, callId, number, name);
    }
    void Event(int eventKind, int callId, int deviceState = SPOKES_NO_STATE, const char* path = kPath)
    {
        fake.Event(path, deviceState, eventKind, callId, 1, false);
        Pump();
    }
    // Log lines since mark that contain text.
    static Lines Logged(u64 mark, const char* text)
    {
        Lines lines;
        for (const PlatformLogMessage& m : PlatformLogRead(mark))
            if (m.text.find(text) != std::string::npos) lines.push_back(m.text);
        return lines;
    }

    // The composite the audio device holds.
    HeadsetProvider& headsets = provider;
};

TEST_F(PlantronicsTest, LoadsOnceForAnyOfItsVendorIds)
{
    Usb(0x1234);
    EXPECT_FALSE(fake.Initialized());
    Usb(0x04CC);
    EXPECT_TRUE(fake.Initialized());
    EXPECT_EQ(Calls(), (Lines{"InitLogger", "SetLogLevel 2", "InitSpokesRuntime", "getSessionManager",
                              "registerCallback sessionManager", "registerSession velmPlugin", "registerCallback call",
                              "getUserPreference", "takeSessionValue 77", "getCallCommand"}));
    headsets.Close();
    EXPECT_EQ(Calls(), (Lines{"Release callCommand", "unregisterCallback call", "unregisterSession", "Release session",
                              "unregisterCallback sessionManager", "ShutDownSpokesRuntime", "StopLogger"}));
    for (u16 vendor : {kPlantronics, (u16)0x04CC, (u16)0x095D}) Usb(vendor);
    EXPECT_FALSE(fake.Initialized()) << "one attempt only";
}

// Each step that fails stops the loading or is logged and passed, as its consequence allows.
TEST_F(PlantronicsTest, AFailedSdkStepStopsTheLoadingOrIsPassed)
{
    struct Case {
        const char* operation;
        const char* logged;
        bool callCommand;  // the application's calls still reach the headset
    };
    const Case cases[] = {
        {"InitSpokesRuntime", "PLANTRONICS InitSpokesRuntime failed 1", false},
        {"getSessionManager", "PLANTRONICS getSessionManager failed Fail", false},
        {"registerSession", "PLANTRONICS registerSession failed Fail", false},
        {"registerCallback call", "PLANTRONICS registerCallback for call events failed Fail", true},
        {"getUserPreference", "PLANTRONICS getUserPreference failed Fail", true},
        {"getCallCommand", "PLANTRONICS getCallCommand failed Fail", false},
        {"SetLogLevel", "PLANTRONICS SetLogLevel failed 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        user.closed.clear();
        HeadsetProvider other;
        other.Initialize(&user);
        fake.Reset();
        fake.Fail(c.operation, 1);
        u64 mark = PlatformLogNextId();
        const char* name = "USB";
        u16 vendor = kPlantronics, product = 1;
        other.UsbDevicesChanged(1, &name, &vendor, &product);
        EXPECT_EQ(Logged(mark, c.logged).size(), 1u);
        Calls();
        other.SendHookKey("USB", KEY_INCALL, 1, "100", "Ann");
        EXPECT_EQ(!Calls().empty(), c.callCommand);
        other.Close();
        EXPECT_FALSE(fake.Initialized());
        EXPECT_EQ(fake.Outstanding(), 0);
    }
    fake.Reset();
    user.closed.clear();
}

TEST_F(PlantronicsTest, TheApplicationsCallsReachTheHeadset)
{
    LoadWithHeadset();
    Key(KEY_INCALL, 5, "ann@example.org", "Ann Lee");
    EXPECT_EQ(Calls(), Lines{"incomingCall 5 name=Ann%20Lee phone=- address=ann@example.org id=0"});
    EXPECT_EQ(Call(5), "ringing");
    Key(KEY_OFFHOOK, 5, "100", nullptr);
    EXPECT_EQ(Calls(), Lines{"answeredCall 5 name=- phone=100 address=- id=0"});
    EXPECT_EQ(Call(5), "up");
    Key(KEY_OFFHOOK, 5);
    EXPECT_TRUE(Calls().empty()) << "already connected";
    Key(KEY_HOLD, 5);
    EXPECT_EQ(Call(5), "held");
    Key(KEY_RETRIEVE, 5);
    EXPECT_EQ(Call(5), "up");
    Key(KEY_DISC, 5);
    Key(KEY_EHS_FLASH, 5);
    Calls();
    EXPECT_EQ(Call(5), "up") << "other keys change nothing";
    Key(KEY_ONHOOK, 5);
    EXPECT_EQ(Calls(), Lines{"terminateCall 5 name=Ann phone=100 address=- id=0"});
    Key(KEY_ONHOOK, 5);
    EXPECT_TRUE(Calls().empty()) << "no call in the slot any more";
    Key(KEY_OFFHOOK, 6, nullptr, "O'Brien & Co");
    EXPECT_EQ(Calls(), Lines{"outgoingCall 6 name=O%27Brien%20%26%20Co phone=- address=- id=0"});
    EXPECT_TRUE(TakeKeys().empty());
}

// The percent-encoded name stops before an escape that would not fit; the contact takes no more
// than its field holds.
TEST_F(PlantronicsTest, ALongNameIsCutBeforeAnEscape)
{
    LoadWithHeadset();
    std::string name(253, 'a');
    name += " b";
    Key(KEY_INCALL, 1, std::string(400, '7').c_str(), name.c_str());
    Lines calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("name=" + std::string(253, 'a') + " phone=" + std::string(255, '7') + " "),
              std::string::npos);
}

TEST_F(PlantronicsTest, HeadsetEventsBecomeHookKeys)
{
    LoadWithHeadset();
    struct Case {
        const char* what;
        int eventKind;
        int deviceState;
        u8 key;  // 0: none
    };
    Key(KEY_OFFHOOK, 1);
    const Case connected[] = {
        {"accept", SPOKES_ACCEPT_CALL, SPOKES_NO_STATE, KEY_OFFHOOK},
        {"flash", SPOKES_FLASH, SPOKES_NO_STATE, KEY_EHS_FLASH},
        {"hold", SPOKES_HOLD_CALL, SPOKES_NO_STATE, KEY_EHS_FLASH},
        {"resume", SPOKES_RESUME_CALL, SPOKES_NO_STATE, KEY_EHS_FLASH},
        {"mute on", SPOKES_MUTE_ON, SPOKES_NO_STATE, KEY_MIC},
        {"mute on again", SPOKES_MUTE_ON, SPOKES_NO_STATE, 0},
        {"mute off", SPOKES_MUTE_OFF, SPOKES_NO_STATE, KEY_MIC},
        {"mute off again", SPOKES_MUTE_OFF, SPOKES_NO_STATE, 0},
        {"ringing", SPOKES_CALL_RINGING, SPOKES_NO_STATE, 0},
        {"talk pressed while idle, whatever the event", SPOKES_CALL_RINGING, SPOKES_IDLE_TALKPRESS, KEY_OFFHOOK},
        {"an unknown event", 99, SPOKES_NO_STATE, 0},
        {"terminate", SPOKES_TERMINATE_CALL, SPOKES_NO_STATE, KEY_DISC},
        {"terminate an ended call", SPOKES_TERMINATE_CALL, SPOKES_NO_STATE, 0},
    };
    for (const Case& c : connected) {
        SCOPED_TRACE(c.what);
        Event(c.eventKind, 1, c.deviceState);
        Keys expected;
        if (c.key) expected.emplace_back(kName, c.key);
        EXPECT_EQ(TakeKeys(), expected);
    }
    Key(KEY_INCALL, 2);
    Event(SPOKES_REJECT_CALL, 2);
    EXPECT_EQ(TakeKeys(), (Keys{{kName, KEY_DISC}}));
    // Events of a headset the provider does not list report nothing.
    Key(KEY_OFFHOOK, 3);
    for (int kind : {SPOKES_ACCEPT_CALL, SPOKES_FLASH, SPOKES_TERMINATE_CALL})
        fake.Event("usb:9-9", SPOKES_IDLE_TALKPRESS, kind, 3, 1, false);
    Pump();
    EXPECT_TRUE(TakeKeys().empty());
}

TEST_F(PlantronicsTest, TheCallSinkReportsLikeTheSessionManagerSink)
{
    LoadWithHeadset();
    Key(KEY_INCALL, 4);
    fake.Event(kPath, SPOKES_NO_STATE, SPOKES_ACCEPT_CALL, 4, 1, true);
    Pump();
    EXPECT_EQ(TakeKeys(), (Keys{{kName, KEY_OFFHOOK}}));
}

// A call the application never told: the headset's buttons on it yield no keys, and its progress
// is answered on the headset.
TEST_F(PlantronicsTest, ACallOnlyTheHeadsetKnowsYieldsNoKeys)
{
    LoadWithHeadset();
    Event(SPOKES_ACCEPT_CALL, 40);
    Event(SPOKES_HOLD_CALL, 40);
    Event(SPOKES_TERMINATE_CALL, 40);
    EXPECT_TRUE(TakeKeys().empty());
    Event(SPOKES_CALL_IN_PROGRESS, 41);
    EXPECT_EQ(Calls(), Lines{"answeredCall 41 name=- phone=- address=- id=0"});
    EXPECT_EQ(Call(41), "up");
    Event(SPOKES_CALL_ENDED, 41);
    Key(KEY_INCALL, 1);
    EXPECT_EQ(Calls(), Lines{"incomingCall 1 name=Ann phone=100 address=- id=0"}) << "the ended call left its slot";
}

TEST_F(PlantronicsTest, HoldIsAFlashOnlyForTheFirstCall)
{
    LoadWithHeadset();
    Key(KEY_OFFHOOK, 1);
    Key(KEY_OFFHOOK, 2);
    u64 mark = PlatformLogNextId();
    Event(SPOKES_HOLD_CALL, 2);
    EXPECT_TRUE(TakeKeys().empty());
    EXPECT_EQ(Logged(mark, "PLANTRONICS HoldCall ignored during 3pty conference").size(), 1u);
    Key(KEY_HOLD, 1);
    Event(SPOKES_HOLD_CALL, 2);
    EXPECT_TRUE(TakeKeys().empty()) << "the first call is held: the second's hold is not passed on";
    Event(SPOKES_RESUME_CALL, 2);
    EXPECT_TRUE(TakeKeys().empty());
    Event(SPOKES_RESUME_CALL, 1);
    EXPECT_EQ(TakeKeys(), (Keys{{kName, KEY_EHS_FLASH}}));
}

TEST_F(PlantronicsTest, FourCallsAtOnceAndAFifth)
{
    LoadWithHeadset();
    for (u8 id = 1; id <= 4; id++) Key(KEY_INCALL, id);
    u64 mark = PlatformLogNextId();
    Key(KEY_INCALL, 5);
    EXPECT_EQ(Logged(mark, "PLANTRONICS 5 GetCurrentCall failed, no free call slot CS_INCALL_INIT CS_INCALL_INIT").size(),
              1u);
    Calls();
    Key(KEY_ONHOOK, 1);
    EXPECT_TRUE(Calls().empty()) << "the slots were freed for the fifth call";
}

TEST_F(PlantronicsTest, MuteAndTheHookDeviceReachTheHeadset)
{
    LoadWithHeadset();
    EXPECT_EQ(fake.Muted(), 0) << "the hook device was told it is not muted";
    headsets.Mute(true);
    EXPECT_EQ(Calls(), Lines{"muteCall 1"});
    EXPECT_EQ(fake.Muted(), 1);
    headsets.Mute(true);
    EXPECT_TRUE(Calls().empty()) << "the same value again";
    headsets.StopHookDevice(kName);
    EXPECT_EQ(Calls(), Lines{"muteCall 0"});
    headsets.Mute(false);
    EXPECT_TRUE(Calls().empty()) << "no hook device";
    headsets.StartHookDevice("Built-in Microphone");
    EXPECT_TRUE(Calls().empty()) << "not a Plantronics headset";
}

TEST_F(PlantronicsTest, HeadsetsArriveAndLeave)
{
    fake.Attach(kPath, kName, 0xC056, kPlantronics, false);
    fake.SetActive(kPath, "Blackwire (active)");
    Usb(kPlantronics);
    Pump();  // the one there at the start arrives: named as the active device
    fake.Attach("usb:3-1", "Savi 7210", 0xAC28, 0x095D, true);
    Pump();  // named by its device object
    fake.Fail("getDeviceForPath", 4);
    fake.Attach("usb:3-2", "Voyager", 0x0115, 0x095D, true);
    Pump();  // no device object: listed without a name, the vendor's first id
    fake.Fail("getDeviceForPath", 0);
    Lines attached;
    for (const std::string& l : Calls())
        if (l.rfind("attach", 0) == 0) attached.push_back(l);
    EXPECT_EQ(attached, (Lines{"attach usb:1-2", "attach usb:3-1"}));
    u16 product = 0;
    EXPECT_EQ(headsets.GetHeadsetIds("Savi 7210 Office", &product), 0x095D);
    EXPECT_EQ(product, 0xAC28);
    EXPECT_EQ(headsets.GetHeadsetIds("Blackwire (active) Mic", &product), kPlantronics);
    EXPECT_EQ(product, 0xC056);
    EXPECT_EQ(headsets.GetHeadsetIds("Voyager", &product), 0);
    Event(SPOKES_DEVICE_ARRIVED, 0, SPOKES_NO_STATE, kPath);
    EXPECT_TRUE(Calls().empty()) << "already listed";
    fake.Remove("usb:3-1", true);
    fake.Remove("usb:7-7", true);
    Pump();
    EXPECT_EQ(headsets.GetHeadsetIds("Savi 7210 Office", &product), 0);
    EXPECT_EQ(headsets.GetHeadsetIds("Blackwire (active) Mic", &product), kPlantronics);
}

TEST_F(PlantronicsTest, ASeventeenthHeadsetIsLeftOut)
{
    Usb(kPlantronics);
    for (int i = 0; i < 17; i++) {
        std::string n = std::to_string(i);
        fake.Attach(("usb:" + n).c_str(), ("Headset " + n + ".").c_str(), 1, kPlantronics, true);
    }
    u64 mark = PlatformLogNextId();
    Pump();
    EXPECT_EQ(Logged(mark, "PLANTRONICS DeviceArrived usb:16 ignored, 16 devices listed").size(), 1u);
    u16 product = 0;
    EXPECT_EQ(headsets.GetHeadsetIds("Headset 15.", &product), kPlantronics);
    EXPECT_EQ(headsets.GetHeadsetIds("Headset 16.", &product), 0);
}

// A headset unplugged during a call and plugged back: its buttons report again.
TEST_F(PlantronicsTest, AHeadsetUnpluggedAndBackDuringACall)
{
    LoadWithHeadset();
    Key(KEY_OFFHOOK, 1);
    fake.Remove(kPath, true);
    Pump();
    Event(SPOKES_FLASH, 1);
    EXPECT_TRUE(TakeKeys().empty());
    fake.Attach(kPath, kName, 0xC056, kPlantronics, true);
    Pump();
    Event(SPOKES_FLASH, 1);
    EXPECT_EQ(TakeKeys(), (Keys{{kName, KEY_EHS_FLASH}}));
}

// Events still queued when the provider closed are served without the SDK's objects.
TEST_F(PlantronicsTest, EventsQueuedAtTheCloseAreServedWithoutTheSdk)
{
    LoadWithHeadset();
    Key(KEY_OFFHOOK, 1);
    fake.Event(kPath, SPOKES_NO_STATE, SPOKES_CALL_IN_PROGRESS, 2, 3, false);
    fake.Idle();
    headsets.Close();
    Calls();
    headsets.ProcessEvents();
    EXPECT_TRUE(Calls().empty());
}

// Events from the library's thread while the core thread serves them, in bursts that fit the
// ring: every one becomes a key.
TEST_F(PlantronicsTest, EventsFromTheLibraryThreadWhileTheCoreIsBusy)
{
    LoadWithHeadset();
    Key(KEY_OFFHOOK, 1);
    constexpr int bursts = 100, perBurst = 200;
    int served = 0;
    for (int b = 0; b < bursts; b++) {
        fake.Event(kPath, SPOKES_NO_STATE, SPOKES_ACCEPT_CALL, 1, perBurst, b % 2 == 0);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((int)user.keys.size() < (b + 1) * perBurst && std::chrono::steady_clock::now() < deadline) {
            int events = user.events.load();
            if (events != served) {
                served = events;
                headsets.ProcessEvents();
            }
        }
        ASSERT_EQ((int)user.keys.size(), (b + 1) * perBurst) << "keys of burst " << b << " within 60 s";
    }
    EXPECT_TRUE(std::all_of(user.keys.begin(), user.keys.end(), [](const auto& k) { return k.second == KEY_OFFHOOK; }));
}

}  // namespace
