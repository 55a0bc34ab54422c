// Headset hook keys on the remote-services road, between the in-session client and a Jabra headset
// of the real audio service on the simulated devices, through the program's headset provider (the
// composite of the vendors) and the fake Jabra library of the test bundle: the client's hook
// device, its call states and its mute reach the Jabra device, and the headset's hook button,
// pressed on the library's thread, reaches the client as "UAudioIo" "HookKeyReceived" for the
// headset's audio device.
#include "audio/headset/composite/headset_provider_composite.h"
#include "audio/headset/hook_keys.h"
#include "test/audio/headset/fakes/fake_jabra.h"
#include "test/remote_services/road/road_devices_fixture.h"

namespace {

class RemoteRoadHookTest : public RemoteRoadDevicesTest {
protected:
    static constexpr u16 kJabraId = 5;

    IHeadsetProvider* MakeHeadsets() override
    {
        setenv("HUBLIO_BUNDLE_RESOURCES", FakeHeadsetBundleDir(), 1);
        fake.Reset();
        fake.Attach(kJabraId, 0x0300, "Jabra Link 380");
        jabra = CoreAudioSimAddDevice({"Jabra Link 380", "Jabra Link 380", "Jabra Link 380:0b0e:0300",
                                       kAudioDeviceTransportTypeUSB, 1, 2, kDeviceRate});
        FeedTone(jabra, kToneB);
        return new HeadsetProvider;
    }
    void TearDown() override
    {
        RemoteRoadDevicesTest::TearDown();
        unsetenv("HUBLIO_BUNDLE_RESOURCES");
    }
    FakeJabraDevice Jabra()
    {
        FakeJabraDevice d = {};
        fake.Device(kJabraId, &d);
        return d;
    }

    FakeJabraControl fake;
    AudioObjectID jabra = 0;
};

TEST_F(RemoteRoadHookTest, HookKeysAndMuteBetweenTheClientAndAJabraHeadset)
{
    const std::string id = R"("deviceId":"Jabra Link 380\nJabra Link 380")";
    auto key = [&](u8 k) {
        return R"({"inf":"IAudioIo","mt":"SendHookKey",)" + id + R"(,"key":)" + std::to_string(k) +
               R"(,"callId":1,"number":"100","name":"Ann"})";
    };
    std::vector<std::string> seen;  // the Jabra device's states as they came
    SocketScript script(mux, 30);
    Admit(script, [this] { call.Json(R"({"inf":"IAudioIo","mt":"QueryDevices"})"); })
        .When([this] { return call.Find("MediaIoQueryDevicesResult") >= 0; },
              [&] {
                  call.Json(R"({"inf":"IAudioIo","mt":"StartHookDevice",)" + id + "}");
                  call.Json(key(KEY_INCALL));
              })
        .When([this] { return Jabra().ringer && Jabra().online; },
              [&] {
                  seen.push_back("ringing");
                  call.Json(key(KEY_OFFHOOK));
                  call.Json(R"({"inf":"IAudioIo","mt":"Mute","microphone":true,"speaker":false})");
              })
        .When([this] { return Jabra().offHook && Jabra().mute && !Jabra().ringer; },
              [&] {
                  seen.push_back("answered and muted");
                  fake.Button(kJabraId, 1, false, 1);  // the hook button put back: on hook
              })
        .When([this] { return call.Find("HookKeyReceived") >= 0; },
              [&] {
                  call.Json(R"({"inf":"IAudioIo","mt":"Mute","microphone":false,"speaker":false})");
                  call.Json(R"({"inf":"IAudioIo","mt":"StopHookDevice",)" + id + "}");
              })
        .When([this] { return !Jabra().online && !Jabra().mute && !Jabra().locked; },
              [&] {
                  seen.push_back("released");
                  citrix->Stop();
              });
    CloseDeviceServices(script);
    ASSERT_TRUE(script.Run()) << "steps done: " << script.StepsDone();

    EXPECT_EQ(seen, (std::vector<std::string>{"ringing", "answered and muted", "released"}));
    int received = call.Find("HookKeyReceived");
    ASSERT_GE(received, 0);
    EXPECT_EQ(call.messages[(size_t)received],
              R"({"inf":"UAudioIo","mt":"HookKeyReceived",)" + id + R"(,"key":)" + std::to_string(KEY_ONHOOK) + "}");
    EXPECT_FALSE(fake.Initialized()) << "the library is closed with the audio service";
}

}  // namespace
