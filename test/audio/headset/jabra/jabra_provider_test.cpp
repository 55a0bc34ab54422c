// The Jabra provider over the fake Jabra library: loading, the device list, the call state on the
// hook device, the buttons as hook keys, devices coming and going, the lock, the close.
#include <algorithm>

#include "test/audio/headset/jabra/jabra_fixture.h"

namespace {

bool Has(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST_F(JabraTest, LoadsOnceWhenItsVendorIsPresent)
{
    Usb(0x1395);
    EXPECT_FALSE(fake.Initialized());
    EXPECT_TRUE(Calls().empty());
    Load();
    std::vector<std::string> set = Calls();
    EXPECT_EQ(std::vector<std::string>(set.begin(), set.begin() + 6),
              (std::vector<std::string>{"GetVersion", "SetAppID velm", "InitializeV2 0 null", "ConfigureLogging 2 1",
                                        "ConfigureLogging 1 1", "ConfigureLogging 0 1"}));
    EXPECT_STREQ(getenv("LIBJABRA_TRACE_LEVEL"), "info");
    fake.ClearCalls();
    provider.Close();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ConfigureLogging 2 0", "ConfigureLogging 1 0", "ConfigureLogging 0 0",
                                                 "Uninitialize"}));
    EXPECT_EQ(user.closed, std::vector<IHeadsetProvider*>{&provider});
    Usb(JabraHeadsetProvider::vendorId);
    EXPECT_FALSE(fake.Initialized()) << "a closed library is never loaded again";
}

TEST_F(JabraTest, AFailedOpenIsNeverRetried)
{
    setenv("HUBLIO_BUNDLE_RESOURCES", "/nonexistent-bundle", 1);
    Usb(JabraHeadsetProvider::vendorId);
    setenv("HUBLIO_BUNDLE_RESOURCES", FakeHeadsetBundleDir(), 1);
    Usb(JabraHeadsetProvider::vendorId);
    EXPECT_FALSE(fake.Initialized());
    provider.Close();
    EXPECT_TRUE(Calls().empty()) << "a close without library calls no SDK function";
    EXPECT_EQ(user.closed.size(), 1u);
}

TEST_F(JabraTest, TheLongerNameIsListedFirstInEitherArrivalOrder)
{
    for (bool longFirst : {false, true}) {
        SCOPED_TRACE(longFirst);
        fake.Reset();
        JabraHeadsetProvider p;
        p.Initialize(&user);
        if (longFirst) fake.Attach(2, 0x200, "Jabra Evolve 75");
        fake.Attach(1, 0x100, "Jabra Evolve");
        if (!longFirst) fake.Attach(2, 0x200, "Jabra Evolve 75");
        const char* name = "USB";
        u16 vendor = JabraHeadsetProvider::vendorId, product = 0;
        p.UsbDevicesChanged(1, &name, &vendor, &product);
        fake.Idle();
        p.ProcessEvents();
        u16 id = 0xBEEF;
        EXPECT_EQ(p.GetHeadsetIds("Jabra Evolve 75 USB input", &id), JabraHeadsetProvider::vendorId);
        EXPECT_EQ(id, 0x200);
        EXPECT_EQ(p.GetHeadsetIds("Jabra Evolve USB input", &id), JabraHeadsetProvider::vendorId);
        EXPECT_EQ(id, 0x100);
        id = 0xBEEF;
        EXPECT_EQ(p.GetHeadsetIds("Built-in Microphone", &id), 0);
        EXPECT_EQ(id, 0xBEEF);
        p.Close();
    }
    user.closed.clear();
    provider.Close();
}

TEST_F(JabraTest, TheCallStateReachesTheHookDevice)
{
    fake.Attach(7, 0x300, "Jabra Link 380");
    Load();
    provider.StartHookDevice("Jabra Link 380 input");
    struct Step {
        const char* what;
        u8 key;
        int mute;  // -1: no Mute call
        FakeJabraDevice expected;  // ringer, mute, offHook, online, hold, locked, devLog
        u8 call = 1;
    };
    const Step steps[] = {
        {"ringing", KEY_INCALL, -1, {true, false, false, true, false, true, true}},
        {"answered", KEY_OFFHOOK, -1, {false, false, true, true, false, true, true}},
        {"muted", 0, 1, {false, true, true, true, false, true, true}},
        {"held", KEY_HOLD, -1, {false, true, false, true, true, true, true}},
        // A second call connected while the first is held: the device is in a call, not on hold.
        {"a second call rings", KEY_INCALL, -1, {true, true, false, true, true, true, true}, 2},
        {"the second call answered", KEY_OFFHOOK, -1, {false, true, true, true, false, true, true}, 2},
        {"the second call ends", KEY_ONHOOK, -1, {false, true, false, true, true, true, true}, 2},
        {"retrieved", KEY_RETRIEVE, -1, {false, true, true, true, false, true, true}},
        {"unmuted", 0, 0, {false, false, true, true, false, true, true}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.key) provider.SendHookKey("Jabra Link 380 input", s.key, s.call, "100", "Ann");
        if (s.mute >= 0) provider.Mute(s.mute != 0);
        FakeJabraDevice d = Device(7);
        const FakeJabraDevice& e = s.expected;
        EXPECT_EQ(std::vector<bool>({d.ringer, d.mute, d.offHook, d.online, d.hold, d.locked, d.devLog}),
                  std::vector<bool>({e.ringer, e.mute, e.offHook, e.online, e.hold, e.locked, e.devLog}));
    }
    // The call leaves the device when it stops being the hook device, and comes back with it.
    provider.StopHookDevice("Jabra Link 380 input");
    FakeJabraDevice d = Device(7);
    EXPECT_FALSE(d.online || d.offHook || d.locked || d.devLog);
    provider.StartHookDevice("Jabra Link 380 input");
    d = Device(7);
    EXPECT_TRUE(d.online && d.offHook && d.locked && d.devLog);
    provider.SendHookKey("", KEY_ONHOOK, 1, nullptr, nullptr);
    d = Device(7);
    EXPECT_FALSE(d.online || d.offHook || d.locked);
    EXPECT_TRUE(user.keys.empty());
}

TEST_F(JabraTest, ButtonsBecomeHookKeys)
{
    fake.Attach(3, 0x300, "Jabra Speak 510");
    Load();
    struct Case {
        const char* what;
        u8 input;
        bool pressed;
        u8 key;  // 0: none
    };
    const Case cases[] = {
        {"off hook", 1, true, KEY_OFFHOOK},
        {"off hook again", 1, true, 0},
        {"on hook", 1, false, KEY_ONHOOK},
        {"on hook again", 1, false, 0},
        {"mute", 2, true, KEY_MIC},
        {"mute again", 2, true, 0},
        {"unmute", 2, false, KEY_MIC},
        {"flash", 3, true, KEY_EHS_FLASH},
        {"redial", 4, true, KEY_EHS_REDIAL},
        {"reject", 22, true, KEY_DISC},
        {"volume up", 28, true, 0},
        {"volume down", 29, true, 0},
        {"key 0", 5, true, 0},
        {"beyond the inputs", 200, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user.keys.clear();
        fake.ClearCalls();
        fake.Button(3, c.input, c.pressed, 1);
        Pump();
        std::vector<std::pair<std::string, u8>> expected;
        if (c.key) expected.emplace_back("Jabra Speak 510", c.key);
        EXPECT_EQ(user.keys, expected);
        if (c.input == 1) {
            EXPECT_TRUE(Has(Calls(), "SetOffHook 3 " + std::to_string(c.pressed)));
        }
    }
    // Off hook released while a call rings answers it.
    provider.SendHookKey("", KEY_INCALL, 4, nullptr, nullptr);
    for (bool pressed : {true, false}) {
        user.keys.clear();
        fake.Button(3, 1, pressed, 1);
        Pump();
        EXPECT_EQ(user.keys, (std::vector<std::pair<std::string, u8>>{{"Jabra Speak 510", KEY_OFFHOOK}})) << pressed;
    }
    // A device the provider does not list reports nothing.
    user.keys.clear();
    fake.Button(9, 3, true, 1);
    Pump();
    EXPECT_TRUE(user.keys.empty());
}

TEST_F(JabraTest, AThirdCallTakesSlotZeroAndAKeyWithoutStateLeavesTheSlotFree)
{
    fake.Attach(7, 0x300, "Jabra Link 380");
    Load();
    provider.StartHookDevice("Jabra Link 380");
    provider.SendHookKey("", KEY_INCALL, 1, nullptr, nullptr);
    provider.SendHookKey("", KEY_OFFHOOK, 2, nullptr, nullptr);
    provider.SendHookKey("", KEY_INCALL, 3, nullptr, nullptr);  // both slots busy: both reset
    EXPECT_TRUE(Device(7).ringer);
    EXPECT_FALSE(Device(7).offHook) << "call 2 went with the reset";
    provider.SendHookKey("", KEY_ONHOOK, 3, nullptr, nullptr);
    EXPECT_FALSE(Device(7).online);
    provider.SendHookKey("", KEY_MIC, 5, nullptr, nullptr);
    provider.SendHookKey("", KEY_INCALL, 6, nullptr, nullptr);
    provider.SendHookKey("", KEY_INCALL, 7, nullptr, nullptr);
    EXPECT_TRUE(Device(7).ringer) << "calls 6 and 7 both found a free slot";
    provider.SendHookKey("", KEY_ONHOOK, 6, nullptr, nullptr);
    EXPECT_TRUE(Device(7).ringer) << "call 7 still rings";
}

TEST_F(JabraTest, ADeviceGoingAndComingBackDuringACallGetsTheCallAgain)
{
    fake.Attach(7, 0x300, "Jabra Link 380");
    Load();
    provider.StartHookDevice("Jabra Link 380");
    provider.SendHookKey("", KEY_OFFHOOK, 1, nullptr, nullptr);
    ASSERT_TRUE(Device(7).offHook);
    fake.Remove(7, true);
    Pump();
    u16 product = 0;
    EXPECT_EQ(provider.GetHeadsetIds("Jabra Link 380", &product), 0);
    fake.Attach(7, 0x300, "Jabra Link 380");  // a fresh device: nothing set
    Pump();
    FakeJabraDevice d = Device(7);
    EXPECT_TRUE(d.online && d.offHook && d.locked);
    EXPECT_EQ(provider.GetHeadsetIds("Jabra Link 380", &product), JabraHeadsetProvider::vendorId);
}

TEST_F(JabraTest, AFirstScanWithoutDevicesRemovesEveryListedOne)
{
    fake.Attach(1, 0x100, "Jabra A");
    fake.Attach(2, 0x200, "Jabra B");
    Load();
    u16 product = 0;
    ASSERT_EQ(provider.GetHeadsetIds("Jabra B", &product), JabraHeadsetProvider::vendorId);
    fake.Remove(1, false);
    fake.Remove(2, false);
    fake.FirstScan();
    Pump();
    EXPECT_EQ(provider.GetHeadsetIds("Jabra A", &product), 0);
    EXPECT_EQ(provider.GetHeadsetIds("Jabra B", &product), 0);
}

TEST_F(JabraTest, ALockHeldElsewhereIsAskedForAgainByPolling)
{
    fake.Attach(7, 0x300, "Jabra Link 380");
    Load();
    provider.StartHookDevice("Jabra Link 380");
    fake.SetLockBusy(true);
    fake.ClearCalls();
    provider.SendHookKey("", KEY_INCALL, 1, nullptr, nullptr);
    EXPECT_EQ(Calls(), std::vector<std::string>{"GetLock 7"});
    EXPECT_EQ(user.delayedEvents.load(), 1);
    fake.SetLockBusy(false);
    provider.ProcessEvents();  // from the polling timer
    EXPECT_TRUE(Device(7).ringer);
    EXPECT_EQ(user.delayedEvents.load(), 1);
}

TEST_F(JabraTest, ASeventeenthDeviceIsIgnored)
{
    for (u16 id = 1; id <= 17; id++) fake.Attach(id, id, ("Jabra " + std::to_string(100 + id)).c_str());
    Load();
    u16 product = 0;
    EXPECT_EQ(provider.GetHeadsetIds("Jabra 116", &product), JabraHeadsetProvider::vendorId);
    EXPECT_EQ(provider.GetHeadsetIds("Jabra 117", &product), 0);
}

// Buttons pressed on the library's thread while the core thread serves events: every report is
// either served as a key or counted as dropped when the ring was full.
TEST_F(JabraTest, ButtonsFromTheLibraryThreadWhileTheCoreIsBusy)
{
    fake.Attach(3, 0x300, "Jabra Speak 510");
    Load();
    constexpr int presses = 20000;
    fake.Button(3, 3, true, presses);
    int served = 0;
    for (int round = 0; round < 1000000 && (int)user.keys.size() + (int)provider.ring.Dropped() < presses; round++) {
        int events = user.events.load();
        if (events != served) {
            served = events;
            provider.ProcessEvents();
        }
    }
    fake.Idle();
    provider.ProcessEvents();
    EXPECT_EQ((int)user.keys.size() + (int)provider.ring.Dropped(), presses);
    EXPECT_GT(user.keys.size(), 0u);
}

}  // namespace
