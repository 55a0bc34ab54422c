// Device lists, selections, remote devices and hook devices of the audio service, in tables of
// steps over a fake platform device.
#include <functional>

#include "test/audio/audioio/audio_io_test_fixture.h"

namespace {

struct Step {
    std::function<void(IAudioIo* io, FakeAudioPhone& phone, QueryContext& ctx)> run;
    const char* events;  // reported to the primary device user by this step
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

const FakeAudioPhone::Device kMic = {"mic", "Built-in", IAudioPhone::TYPE_HANDSFREE, 3};
const FakeAudioPhone::Device kHeadset = {"hs", "Headset", IAudioPhone::TYPE_HEADSET, 7};
const FakeAudioPhone::Device kUsb = {"usb", "USB", IAudioPhone::TYPE_HANDSET, 3};

auto Ask = [](IAudioIo* io, FakeAudioPhone& phone, QueryContext& ctx) {
    io->QueryDevices(&ctx);
    phone.DeliverList();
};
auto Unsolicited = [](IAudioIo*, FakeAudioPhone& phone, QueryContext&) { phone.DeliverUnsolicited(); };
auto Select = [](const char* device) {
    return [device](IAudioIo* io, FakeAudioPhone&, QueryContext&) { io->SelectDevice("app", device); };
};
auto Expect = [](const char* device) {
    return [device](IAudioIo* io, FakeAudioPhone&, QueryContext&) {
        const char* got = io->GetDeviceIo("app");
        EXPECT_STREQ(got, device);
    };
};
auto Unplug = [](const char* id) {
    return [id](IAudioIo*, FakeAudioPhone& phone, QueryContext&) {
        for (size_t i = 0; i < phone.devices.size(); i++)
            if (phone.devices[i].id == id) phone.devices.erase(phone.devices.begin() + static_cast<long>(i));
    };
};
auto Plug = [](FakeAudioPhone::Device d) {
    return [d](IAudioIo*, FakeAudioPhone& phone, QueryContext&) { phone.devices.push_back(d); };
};

class AudioIoDevices : public AudioIoTest {};

TEST_F(AudioIoDevices, ListsAndSelectionsInSteps)
{
    const Case cases[] = {
        {"a query reports every device, the first is the fallback",
         {{Ask, "add mic; add hs; end"}, {Expect("mic"), ""}}},
        {"a selection made after the query is reported selected by the next list and returned",
         {{Ask, "add mic; add hs; end"}, {Expect("mic"), ""}, {Select("hs"), ""}, {Expect("hs"), ""},
          {Unsolicited, "add mic; add hs*"}}},
        {"a plugged device is added, an unplugged one removed",
         {{Ask, "add mic; add hs; end"}, {Plug(kUsb), ""}, {Unsolicited, "add mic; add hs; add usb"},
          {Unplug("mic"), ""}, {Unsolicited, "add hs; add usb; rem mic"}, {Expect("hs"), ""}}},
        {"unplugging the selected device re-reports the application's older selection as selected",
         {{Ask, "add mic; add hs; end"}, {Expect("mic"), ""}, {Select("mic"), ""}, {Select("hs"), ""},
          {Unplug("hs"), ""}, {Unsolicited, "add mic*; rem hs; rem mic; add mic*"}, {Expect("mic"), ""}}},
        {"a new default device: the list follows the platform's order, the selection stays",
         {{Ask, "add mic; add hs; end"}, {Expect("mic"), ""}, {Select("hs"), ""}, {Unplug("mic"), ""},
          {Plug(kMic), ""}, {Unsolicited, "add hs*; add mic"}, {Expect("hs"), ""}}},
        {"selecting a device that is not listed marks nothing and keeps the fallback",
         {{Ask, "add mic; add hs; end"}, {Select("nothing"), ""}, {Expect("mic"), ""},
          {Unsolicited, "add mic; add hs"}}},
        {"after a query's list without an own selection, re-selecting a device is ignored once",
         {{Ask, "add mic; add hs; end"}, {Select("hs"), ""}, {Select("mic"), ""}, {Select("hs"), ""},
          {Expect("mic"), ""}, {Select("hs"), ""}, {Expect("hs"), ""}}},
        {"a query empties the stored selections (nothing is persisted here)",
         {{Ask, "add mic; add hs; end"}, {Select("hs"), ""}, {Expect("hs"), ""},
          {Ask, "add mic; add hs; end"}, {Expect("mic"), ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        phone.devices = {kMic, kHeadset};
        Make();
        QueryContext ctx(nullptr, "src", "app");
        for (size_t i = 0; i < c.steps.size(); i++) {
            c.steps[i].run(io, phone, ctx);
            EXPECT_EQ(events.Take(), c.steps[i].events) << "step " << i;
        }
        CloseService();
        events.closed = 0;
    }
}

// Twelve devices selected in turn: the newest selection and ten older ones stay, the oldest goes.
TEST_F(AudioIoDevices, AnApplicationKeepsItsNewestSelectionAndTenOlderOnes)
{
    auto id = [](int i) { return "d" + std::to_string(i); };
    for (int i = 0; i < 12; i++) phone.devices.push_back({id(i), "n", IAudioPhone::TYPE_HEADSET, 3});
    Make();
    // An unsolicited list: a query's list would have the next replacing selection ignored once.
    phone.DeliverUnsolicited();
    for (int i = 0; i < 12; i++) io->SelectDevice("app", id(i).c_str());
    io->SelectDevice("other", "d0");
    EXPECT_EQ(io->GetDeviceIoType("d0"), 2);  // the other application's
    for (int i = 1; i < 12; i++) EXPECT_EQ(io->GetDeviceIoType(id(i).c_str()), 2) << i;
    io->SelectDevice("app", "d5");  // again: moves to the head, nothing else goes
    for (int i = 1; i < 12; i++) EXPECT_EQ(io->GetDeviceIoType(id(i).c_str()), 2) << i;
    io->SelectDevice("app", "d0");  // d1 is now the eleventh older one
    EXPECT_EQ(io->GetDeviceIoType("d1"), 0);
    EXPECT_STREQ(io->GetDeviceIo("app"), "d0");
}

TEST_F(AudioIoDevices, HookDevicesGoToThePlatformUnlessRemote)
{
    phone.devices = {kMic, kHeadset};
    settings.remoteDevices = 0;
    Make();
    QueryContext ctx(nullptr, "src", "app");
    Query(&ctx);
    io->RemoteMediaIoDeviceAdded("far", IAudioPhone::TYPE_HEADSET, 3, "Remote headset");
    io->RemoteMediaIoQueryDevicesResult();
    EXPECT_EQ(events.Take(), "add mic; add hs; end; add mic; add hs; add far");
    phone.calls.clear();
    io->StartHookDevice("hs");
    io->StartHookDevice("far");
    io->SendHookKey("hs", 3, 1, "123", "n");
    io->SendHookKey(nullptr, 3, 1, "123", "n");
    io->StopHookDevice("far");
    io->StopHookDevice("hs");
    EXPECT_EQ(phone.calls, (std::vector<std::string>{"hook hs", "key hs 3", "unhook hs"}));

    // An unplugged headset whose hook was started is stopped as hook device.
    io->StartHookDevice("hs");
    phone.calls.clear();
    phone.devices = {kMic};
    phone.DeliverUnsolicited();
    EXPECT_EQ(phone.calls, (std::vector<std::string>{"unhook hs"}));
    EXPECT_EQ(events.Take(), "add mic; add far; rem hs");
}

class HookUser : public UHookDevice {
public:
    void HookDeviceMsg(IAudioIo*, const char* id, const char* msg) override { seen += name + " msg " + id + " " + msg + ";"; }
    void HookKeyReceived(IAudioIo*, const char* id, u8 key) override
    {
        seen += name + " key " + id + " " + std::to_string(key) + ";";
    }
    std::string name;
    std::string& seen;
    HookUser(std::string n, std::string& s) : name(std::move(n)), seen(s) {}
};

TEST_F(AudioIoDevices, HookEventsReachEveryUserOnceInRegistrationOrder)
{
    Make();
    std::string seen;
    HookUser a("a", seen), b("b", seen);
    io->AddHookDeviceUser(&a);
    io->AddHookDeviceUser(&b);
    io->AddHookDeviceUser(&a);
    phone.user->HookKeyReceived("hs", 7);
    phone.user->HookDeviceMsg("hs", "up");
    io->RemoveHookDeviceUser(&a);
    phone.user->HookKeyReceived("hs", 8);
    EXPECT_EQ(seen, "a key hs 7;b key hs 7;a msg hs up;b msg hs up;b key hs 8;");
    io->RemoveHookDeviceUser(&b);
}

TEST_F(AudioIoDevices, RemoteDevicesWithoutAPlatformDevice)
{
    settings.remoteDevices = 1;
    Make(false);
    QueryContext ctx(nullptr, "src", "app");
    io->QueryDevices(&ctx);
    EXPECT_EQ(events.Take(), "end");
    io->RemoteMediaIoDeviceAdded("r1", IAudioPhone::TYPE_HEADSET, 5, "R1");
    io->RemoteMediaIoDeviceAdded("r2", IAudioPhone::TYPE_HANDSET, 3, "R2");
    io->RemoteMediaIoDeviceAdded("r1", IAudioPhone::TYPE_HEADSET, 9, "R1");  // an update
    io->QueryDevices(&ctx);
    EXPECT_EQ(events.Take(), "add r1; add r2; end");
    EXPECT_EQ(io->DeviceCapabilities("r1"), 9u);
    EXPECT_EQ(io->DeviceCapabilities("none"), 0u);
    io->SelectDevice("app", "r2");
    EXPECT_STREQ(io->GetDeviceIo("app"), "r2");
    io->RemoteMediaIoDeviceRemoved("r2");
    EXPECT_EQ(events.Take(), "rem r2");
    EXPECT_STREQ(io->GetDeviceIo("app"), "r1");
    io->CleanRemoteDevices();
    EXPECT_EQ(events.Take(), "rem r1");
    EXPECT_EQ(io->GetDeviceIo("app"), nullptr);
    EXPECT_EQ(io->CreateChannel(nullptr), nullptr);
    EXPECT_EQ(io->StartDevice(nullptr, nullptr, "r1", 2), nullptr);
}

}  // namespace
