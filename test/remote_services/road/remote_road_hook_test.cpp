// Headset hook keys on the remote-services road, between the in-session client and a headset of
// the real audio service on the simulated devices: the client's hook device start and stop, its
// call-state key and its mute reach the headset vendors' provider for headset A, and the
// headset's talk button reaches the client as "UAudioIo" "HookKeyReceived" for headset A's device.
#include "audio/headset/hook_keys.h"
#include "test/remote_services/road/road_devices_fixture.h"

namespace {

TEST_F(RemoteRoadDevicesTest, HookKeysAndMuteBetweenTheClientAndTheHeadset)
{
    std::vector<std::string> toHeadset;  // the provider's calls; the phone deletes it as it closes
    SocketScript script(mux, 30);
    Admit(script, [this] { call.Json(R"({"inf":"IAudioIo","mt":"QueryDevices"})"); })
        .When([this] { return call.Find("MediaIoQueryDevicesResult") >= 0; },
              [this] {
                  headsets->calls.clear();
                  call.Json(R"({"inf":"IAudioIo","mt":"StartHookDevice","deviceId":"headset-a\nheadset-a"})");
                  call.Json(R"({"inf":"IAudioIo","mt":"SendHookKey","deviceId":"headset-a\nheadset-a","key":)" +
                            std::to_string(KEY_OFFHOOK) + R"(,"callId":1,"number":"100","name":"Ann"})");
                  call.Json(R"({"inf":"IAudioIo","mt":"Mute","microphone":true,"speaker":false})");
              })
        .When([this] { return headsets->Count("mute") == 1; },
              [this] { headsets->user->HookKeyReceived("headset-a", KEY_EHS_TALK); })
        .When([this] { return call.Find("HookKeyReceived") >= 0; },
              [this] {
                  call.Json(R"({"inf":"IAudioIo","mt":"Mute","microphone":false,"speaker":false})");
                  call.Json(R"({"inf":"IAudioIo","mt":"StopHookDevice","deviceId":"headset-a\nheadset-a"})");
              })
        .When([this] { return headsets->Count("stop headset-a") == 1; },
              [&] {
                  for (const std::string& c : headsets->calls)
                      if (c.rfind("usb ", 0) != 0 && c != "events") toHeadset.push_back(c);
                  citrix->Stop();
              });
    CloseDeviceServices(script);
    ASSERT_TRUE(script.Run()) << "steps done: " << script.StepsDone();

    const std::string key = "key headset-a " + std::to_string(KEY_OFFHOOK) + " 1";
    EXPECT_EQ(toHeadset, (std::vector<std::string>{"start headset-a", key, "mute", "unmute", "stop headset-a"}));
    int received = call.Find("HookKeyReceived");
    ASSERT_GE(received, 0);
    EXPECT_EQ(call.messages[(size_t)received],
              R"({"inf":"UAudioIo","mt":"HookKeyReceived","deviceId":"headset-a\nheadset-a","key":)" +
                  std::to_string(KEY_EHS_TALK) + "}");
}

}  // namespace
