// The Yealink provider over the fake Yealink library: loading, the calls told to the headset, the
// headset's call actions and keypad keys as hook keys, mute, devices coming and going.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "audio/headset/hook_keys.h"
#include "audio/headset/yealink/yealink_headset_provider.h"
#include "test/audio/headset/fakes/fake_yealink.h"
#include "test/audio/headset/headset_provider_fixture.h"

namespace {

class YealinkTest : public HeadsetProviderTest<FakeYealinkControl, YealinkHeadsetProvider> {
protected:
    static constexpr u16 kId = 4;
    static constexpr const char* kName = "Yealink BH72";

    // Loaded with the one headset attached, which is the hook device.
    void LoadWithHeadset()
    {
        fake.Attach(kId, 0x0200, kName);
        Usb(YealinkHeadsetProvider::vendorId);
        ASSERT_TRUE(fake.Initialized());
        Pump();
        provider.StartHookDevice(kName);
        fake.ClearCalls();
    }
    // Without the working-state pings the provider sends on every change.
    Lines Calls()
    {
        Lines lines;
        for (std::string& l : RecordedCalls())
            if (l.rfind("SetHidWorkingState", 0) != 0) lines.push_back(std::move(l));
        fake.ClearCalls();
        return lines;
    }
    std::string Call(int callId)
    {
        char state[64] = {};
        EXPECT_TRUE(fake.Call(kId, callId, state, sizeof(state)));
        return state;
    }
    void Key(u8 key, u8 callId, const char* device = kName)
    {
        provider.SendHookKey(device, key, callId, "100", "Ann");
    }
};

TEST_F(YealinkTest, LoadsOnceWhenItsVendorIsPresent)
{
    Usb(0x0B0E);
    EXPECT_FALSE(fake.Initialized());
    Usb(YealinkHeadsetProvider::vendorId);
    EXPECT_TRUE(fake.Initialized());
    EXPECT_EQ(Lines(Calls()), (Lines{"GetVersion", "SetAppID velm", "Initialize 0"}));
    provider.Close();
    EXPECT_EQ(Calls(), Lines{"Uninitialize"});
    EXPECT_EQ(user.closed.size(), 1u);
    Usb(YealinkHeadsetProvider::vendorId);
    EXPECT_FALSE(fake.Initialized());
}

TEST_F(YealinkTest, TheApplicationsCallsReachTheHeadset)
{
    LoadWithHeadset();
    Key(KEY_INCALL, 10);
    EXPECT_EQ(Calls(), (Lines{"IncomingCall 4 0 Ann/100", "UpdateContact 4 0 Ann/100"}));
    EXPECT_EQ(Call(0), "ringing");
    provider.SendHookKey(kName, KEY_INCALL, 11, "200", "Bob");
    EXPECT_EQ(Calls(), (Lines{"IncomingCall 4 1 Bob/200", "UpdateContact 4 1 Bob/200"})) << "slot 1 has SDK call id 1";
    Key(KEY_OFFHOOK, 10);
    EXPECT_EQ(Calls(), (Lines{"AnswerCall 4 0", "UpdateContact 4 0 Ann/100"}));
    Key(KEY_OFFHOOK, 10);
    EXPECT_EQ(Calls(), Lines{"UpdateContact 4 0 Ann/100"}) << "already connected";
    Key(KEY_HOLD, 10);
    EXPECT_EQ(Call(0), "held");
    Key(KEY_RETRIEVE, 10);
    EXPECT_EQ(Call(0), "up");
    Calls();
    Key(KEY_ONHOOK, 10);
    EXPECT_EQ(Calls(), Lines{"TerminateCall 4 0"});
    Key(KEY_ONHOOK, 10);
    EXPECT_TRUE(Calls().empty()) << "no call in the slot any more";
    Key(KEY_INCALL, 12, "Built-in Microphone");
    EXPECT_TRUE(Calls().empty()) << "a device without headset is told nothing";
    EXPECT_TRUE(TakeKeys().empty());
}

TEST_F(YealinkTest, AHeadsetCallOutBindsTheSdkCallIdTheApplicationThenUses)
{
    LoadWithHeadset();
    fake.CallAction(kId, 7, ACALL_ACTION_CALL_OUT, 1);
    Pump();
    EXPECT_EQ(TakeKeys(), (Keys{{kName, KEY_OFFHOOK}}));
    Key(KEY_OFFHOOK, 3);
    EXPECT_EQ(Calls(), (Lines{"OutgoingCall 4 7 Ann/100", "UpdateContact 4 7 Ann/100"}));
}

TEST_F(YealinkTest, CallActionsBecomeHookKeys)
{
    LoadWithHeadset();
    struct Case {
        const char* what;
        u8 action;
        int callId;
        u8 key;  // 0: none
    };
    Key(KEY_OFFHOOK, 1);  // slot 0, SDK call id 0: connected
    const Case connected[] = {
        {"accept", ACALL_ACTION_ACCEPT, 0, KEY_OFFHOOK},
        {"terminate a connected call", ACALL_ACTION_TERMINATE, 0, KEY_DISC},
        {"hold", ACALL_ACTION_HOLD, 0, KEY_EHS_FLASH},
        {"resume", ACALL_ACTION_RESUME, 0, KEY_EHS_FLASH},
        {"mute", ACALL_ACTION_MUTE, 0, KEY_MIC},
        {"mute again", ACALL_ACTION_MUTE, 0, 0},
        {"unmute", ACALL_ACTION_UNMUTE, 0, KEY_MIC},
        {"redial", ACALL_ACTION_REDIAL, 0, KEY_EHS_REDIAL},
        {"dtmf", ACALL_ACTION_DTMF, 0, 0},
        {"enter dial", ACALL_ACTION_ENTER_DIAL, 0, KEY_OFFHOOK},
        {"unknown action", 40, 0, 0},
    };
    for (const Case& c : connected) {
        SCOPED_TRACE(c.what);
        fake.CallAction(kId, c.callId, c.action, 1);
        Pump();
        Keys expected;
        if (c.key) expected.emplace_back(kName, c.key);
        EXPECT_EQ(TakeKeys(), expected);
    }
    // A second call rings beside the connected one: terminating answers it.
    Key(KEY_INCALL, 2);
    fake.CallAction(kId, 0, ACALL_ACTION_TERMINATE, 1);
    Pump();
    EXPECT_EQ(TakeKeys(), (Keys{{kName, KEY_OFFHOOK}}));
    // Two connected calls: hold is ignored, and resume of the second call is not passed on.
    Key(KEY_OFFHOOK, 2);
    fake.CallAction(kId, 0, ACALL_ACTION_HOLD, 1);
    fake.CallAction(kId, 1, ACALL_ACTION_RESUME, 1);
    Pump();
    EXPECT_TRUE(TakeKeys().empty());
    // Reject of the second call ends it on the headset.
    Calls();
    fake.CallAction(kId, 1, ACALL_ACTION_REJECT, 1);
    Pump();
    EXPECT_EQ(TakeKeys(), (Keys{{kName, KEY_DISC}}));
    EXPECT_EQ(Calls(), Lines{"TerminateCall 4 1"});
    fake.CallAction(kId, 1, ACALL_ACTION_REJECT, 1);
    Pump();
    EXPECT_TRUE(TakeKeys().empty()) << "no call left to reject";
    // A device the provider does not list reports nothing.
    fake.CallAction(9, 0, ACALL_ACTION_ACCEPT, 1);
    Pump();
    EXPECT_TRUE(TakeKeys().empty());
}

TEST_F(YealinkTest, KeypadKeysAreTheirCharacters)
{
    LoadWithHeadset();
    for (u8 input = 0; input <= 40; input++) fake.Button(kId, 0, input, true);
    Pump();
    // Each report once (through the callback with call ids); off hook, mute and the others none.
    EXPECT_EQ(TakeKeys(), (Keys{{kName, '0'}, {kName, '1'}, {kName, '2'}, {kName, '3'}, {kName, '4'}, {kName, '5'},
                          {kName, '6'}, {kName, '7'}, {kName, '8'}, {kName, '9'}, {kName, '*'}, {kName, '#'}}));
}

TEST_F(YealinkTest, MuteReachesTheConnectedCallOnce)
{
    LoadWithHeadset();
    Key(KEY_OFFHOOK, 1);
    Calls();
    provider.Mute(true);
    EXPECT_EQ(Calls(), Lines{"MuteCall 4 0"});
    EXPECT_EQ(Call(0), "up muted");
    provider.Mute(true);
    EXPECT_TRUE(Calls().empty());
    provider.Mute(false);
    EXPECT_EQ(Call(0), "up");
}

TEST_F(YealinkTest, TheHookDeviceLosesAndRegainsTheCalls)
{
    LoadWithHeadset();
    Key(KEY_OFFHOOK, 1);
    Key(KEY_INCALL, 2);
    Calls();
    provider.StopHookDevice(kName);
    EXPECT_EQ(Calls(), (Lines{"TerminateCall 4 0", "TerminateCall 4 1"}));
    provider.StartHookDevice(kName);
    EXPECT_EQ(Call(0), "up");
    EXPECT_EQ(Call(1), "ringing");
}

TEST_F(YealinkTest, AHeadsetUnpluggedAndBackDuringACallGetsItAgain)
{
    LoadWithHeadset();
    Key(KEY_OFFHOOK, 1);
    fake.Remove(kId, true);
    Pump();
    u16 product = 0;
    EXPECT_EQ(provider.GetHeadsetIds(kName, &product), 0);
    Calls();
    Key(KEY_HOLD, 1);
    EXPECT_TRUE(Calls().empty());
    fake.Attach(kId, 0x0200, kName);
    Pump();
    EXPECT_EQ(Call(0), "up") << "told when it came back as the hook device";
    EXPECT_EQ(provider.GetHeadsetIds(kName, &product), YealinkHeadsetProvider::vendorId);
    EXPECT_EQ(product, 0x0200);
}

TEST_F(YealinkTest, OnlyRecordsTheQueryFilledAreExamined)
{
    fake.Attach(kId, 0x0200, kName);
    fake.SetDeviceNumber(9);  // more than the query fills
    Usb(YealinkHeadsetProvider::vendorId);
    Pump();
    u16 product = 0;
    EXPECT_EQ(provider.GetHeadsetIds(kName, &product), YealinkHeadsetProvider::vendorId);
    fake.SetDeviceNumber(0);
    fake.Attach(kId + 1, 0x0300, "Yealink UH36");
    Pump();
    EXPECT_EQ(provider.GetHeadsetIds("Yealink UH36", &product), YealinkHeadsetProvider::vendorId);
}

TEST_F(YealinkTest, ALongDialledNumberIsCutAtACharacterBoundary)
{
    LoadWithHeadset();
    std::string number(126, '1');
    number += "\xc3\xa9\xc3\xa9";  // é twice: the first crosses the 127th byte
    fake.DialNumber(kId, 5, number.c_str());
    Pump();
    EXPECT_TRUE(TakeKeys().empty());
}

// Call actions from the library's thread while the core thread serves events: each is served as a
// key or counted as dropped when the ring was full.
TEST_F(YealinkTest, CallActionsFromTheLibraryThreadWhileTheCoreIsBusy)
{
    LoadWithHeadset();
    constexpr int actions = 20000;
    fake.CallAction(kId, 0, ACALL_ACTION_ACCEPT, actions);
    int served = 0;
    for (int round = 0; round < 1000000 && (int)user.keys.size() + (int)provider.ring.Dropped() < actions; round++) {
        int events = user.events.load();
        if (events != served) {
            served = events;
            provider.ProcessEvents();
        }
    }
    Pump();
    EXPECT_EQ((int)user.keys.size() + (int)provider.ring.Dropped(), actions);
    EXPECT_GT(user.keys.size(), 0u);
}

}  // namespace
