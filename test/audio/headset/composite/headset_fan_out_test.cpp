// The composite's fan-out over recording providers: the order of the calls, the first vendor that
// knows a device, the pending counts, the close count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/headset/composite/headset_provider_composite.h"
#include "audio/headset/hook_keys.h"
#include "test/audio/headset/headset_user.h"

namespace {

std::vector<std::string> calls;

class RecordingProvider : public IHeadsetProvider {
public:
    RecordingProvider(const char* name, u16 vendor) : name(name), vendor(vendor) {}
    void Initialize(UHeadsetProvider* u) override { user = u; }
    void UsbDevicesChanged(unsigned, const char* const*, const u16*, const u16*) override { Call("usb"); }
    u16 GetHeadsetIds(const char*, u16* productId) override
    {
        Call("ids");
        if (vendor) *productId = 0x42;
        return vendor;
    }
    void StartHookDevice(const char* d) override { Call(std::string("start ") + d); }
    void StopHookDevice(const char* d) override { Call(std::string("stop ") + d); }
    void SendHookKey(const char*, u8 key, u8 callId, const char*, const char*) override
    {
        Call("key " + std::to_string(key) + " " + std::to_string(callId));
    }
    void Mute(bool on) override { Call(on ? "mute" : "unmute"); }
    void Close() override { Call("close"); }
    void ProcessEvents() override
    {
        Call("events");
        if (askAgain) user->EventsPending(this, true);
    }
    void TcpSocketRecvResult(const void*, size_t) override { Call("recv"); }
    void TcpSocketShutdown() override { Call("shutdown"); }

    void Call(const std::string& c) { calls.push_back(std::string(name) + " " + c); }

    const char* name;
    u16 vendor;
    bool askAgain = false;
    UHeadsetProvider* user = nullptr;
};

class HeadsetFanOutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        fanOut.Initialize(&user);
    }
    RecordingProvider jabra{"jabra", 0}, plantronics{"plantronics", 0}, epos{"epos", 0x1395}, yealink{"yealink", 0x6993};
    HeadsetFanOut fanOut{{&jabra, &plantronics, &epos, &yealink}};
    RecordingHeadsetUser user;
};

TEST_F(HeadsetFanOutTest, EveryCallReachesTheVendorsInOrder)
{
    const char* names[] = {"USB"};
    u16 v = 1, p = 2;
    fanOut.UsbDevicesChanged(1, names, &v, &p);
    fanOut.StartHookDevice("A");
    fanOut.SendHookKey("A", KEY_INCALL, 3, "100", "Ann");
    fanOut.Mute(true);
    fanOut.StopHookDevice("A");
    fanOut.TcpSocketRecvResult("x", 1);
    fanOut.TcpSocketShutdown();
    std::vector<std::string> expected;
    for (const char* c : {"usb", "start A", "key 254 3", "mute", "stop A"})
        for (const char* vendor : {"jabra", "plantronics", "epos", "yealink"}) expected.push_back(std::string(vendor) + " " + c);
    EXPECT_EQ(calls, expected) << "the relay's calls reach the composite, which passes them to none";
}

TEST_F(HeadsetFanOutTest, TheFirstVendorThatKnowsTheDeviceAnswers)
{
    u16 product = 0;
    EXPECT_EQ(fanOut.GetHeadsetIds("EPOS", &product), 0x1395);
    EXPECT_EQ(product, 0x42);
    EXPECT_EQ(calls, (std::vector<std::string>{"jabra ids", "plantronics ids", "epos ids"}));
}

TEST_F(HeadsetFanOutTest, EachPendingCallIsServedOnce)
{
    for (int i = 0; i < 3; i++) epos.user->EventsPending(&epos, false);
    EXPECT_EQ(user.events.load(), 3);
    fanOut.ProcessEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"epos events", "epos events", "epos events"}));
    calls.clear();
    fanOut.ProcessEvents();
    EXPECT_TRUE(calls.empty());
}

// A provider that asks again from inside its ProcessEvents (a device lock still taken) is served by
// the next ProcessEvents, from the polling timer, and does not hold up the core thread.
TEST_F(HeadsetFanOutTest, AskingAgainWhileServedWaitsForTheNextCall)
{
    jabra.askAgain = true;
    jabra.user->EventsPending(&jabra, false);
    fanOut.ProcessEvents();
    EXPECT_EQ(calls, std::vector<std::string>{"jabra events"});
    EXPECT_EQ(user.delayedEvents.load(), 1);
    fanOut.ProcessEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"jabra events", "jabra events"}));
}

TEST_F(HeadsetFanOutTest, TheCloseCompletesAfterTheFourthVendor)
{
    fanOut.Close();
    EXPECT_EQ(calls, (std::vector<std::string>{"jabra close", "plantronics close", "epos close", "yealink close"}));
    jabra.user->CloseHeadsetProviderComplete(&jabra);
    epos.user->CloseHeadsetProviderComplete(&epos);
    yealink.user->CloseHeadsetProviderComplete(&yealink);
    EXPECT_TRUE(user.closed.empty());
    plantronics.user->CloseHeadsetProviderComplete(&plantronics);
    EXPECT_EQ(user.closed, std::vector<IHeadsetProvider*>{&fanOut});
    jabra.user->CloseHeadsetProviderComplete(&jabra);
    EXPECT_EQ(user.closed.size(), 1u);
}

TEST_F(HeadsetFanOutTest, KeysAndTheRelayPassToTheUserWithTheirVendor)
{
    yealink.user->HookKeyReceived("Yealink", KEY_OFFHOOK);
    EXPECT_EQ(user.keys, (std::vector<std::pair<std::string, u8>>{{"Yealink", KEY_OFFHOOK}}));
    HeadsetAddress a = {};
    a.bytes[15] = 1;
    epos.user->TcpSocketConnect(&epos, a, 8001);
    epos.user->TcpSocketSend(&epos, "ab", 2);
    epos.user->TcpSocketShutdown(&epos);
    EXPECT_EQ(user.port, 8001);
    EXPECT_EQ(user.connectAddress.bytes[15], 1);
    EXPECT_EQ(user.sent, std::vector<std::string>{"ab"});
    EXPECT_EQ(user.shutdowns, 1);
}

}  // namespace
