// The audio executor behind the Citrix instance: the client's "IAudioIo" and "IAudioIoChannel"
// messages reach the audio service with their arguments, the service's events go back as
// "UAudioIo" messages, and a lost relay leaves no device, user or channel behind.
#include <gtest/gtest.h>

#include "test/remote_services/remote_executor_fixture.h"

namespace {

using RemoteUAudioIoTest = RemoteExecutorTest;

TEST_F(RemoteUAudioIoTest, MessagesReachTheAudioService)
{
    ExpectEach({
        {R"({"inf":"IAudioIo","mt":"QueryDevices"})", {"audio AddDeviceIoUser", "audio QueryDevices ctx"}},
        {R"({"inf":"IAudioIo","mt":"StartDevice","deviceId":"mic-1","deviceMode":2})", {"audio StartDevice mic-1 2"}},
        {R"({"inf":"IAudioIo","mt":"StartHookDevice","deviceId":"hs"})", {"audio StartHookDevice hs"}},
        {R"({"inf":"IAudioIo","mt":"StopHookDevice","deviceId":"hs"})", {"audio StopHookDevice hs"}},
        // Key and callId are 8-bit values: 300 becomes 44.
        {R"({"inf":"IAudioIo","mt":"SendHookKey","deviceId":"hs","key":300,"callId":257,"number":"12","name":"Al"})",
         {"audio SendHookKey hs key=44 call=1 12,Al"}},
        {R"({"inf":"IAudioIo","mt":"AcquireHookDevice","deviceId":"hs"})",
         {"audio AddHookDeviceUser", "audio AcquireHookDevice hs"}},
        {R"({"inf":"IAudioIo","mt":"Mute","microphone":true,"speaker":false})", {"audio Mute 10"}},
        {R"({"inf":"IAudioIo","mt":"Mute","microphone":"true"})", {"audio Mute 00"}},
        {R"({"inf":"IAudioIo","mt":"LoopTest","on":true})", {"audio LoopTest 1"}},
        {R"({"inf":"IAudioIo","mt":"StopDualTones"})", {"audio StopDualTones"}},
        // As many tones as objects arrive, whatever the count says; the second frequency is
        // "frequency1".
        {R"({"inf":"IAudioIo","mt":"StartDualTones","toneFlags":3,"toneCount":2,"tones":[)"
         R"({"onTimeMs":100,"offTimeMs":50,"frequency0":440,"level0":-10,"frequency1":480,"level1":-12},)"
         R"({"onTimeMs":200},{"offTimeMs":70000,"level1":-40000}]})",
         {"audio StartDualTones flags=3 count=3 [100,50,440,-10,480,-12] [200,0,0,0,0,0] [0,4464,0,0,0,25536]"}},
        {R"({"inf":"IAudioIo","mt":"StartDualTones","toneCount":3,"tones":[{"onTimeMs":1},{"onTimeMs":2}]})",
         {"audio StartDualTones flags=0 count=2 [1,0,0,0,0,0] [2,0,0,0,0,0]"}},
        {R"({"inf":"IAudioIo","mt":"StartDualTones","toneCount":1000000})", {"audio StartDualTones flags=0 count=0"}},
        {R"({"inf":"IAudioIo","mt":"StopDevice","deviceId":"mic-1"})", {"audio StopDevice mic-1"}},
        // Channel messages need a callId, and a media executor of that call for the channel.
        {R"({"inf":"IAudioIo","mt":"CreateChannel","id":0})", {}},
        {R"({"inf":"IAudioIo","mt":"CreateChannel","id":0,"callId":4})", {}},
        {R"({"inf":"IAudioIo","mt":"InitializeChannel","id":0,"callId":4,"coder":22})", {}},
        {R"({"inf":"IAudioIoChannel","mt":"Open","id":0,"callId":4})", {}},
        {R"({"inf":"IAudioIo","mt":"Unknown","callId":4})", {}},
    });
    EXPECT_EQ(Replies(), Events{});
}

TEST_F(RemoteUAudioIoTest, ChannelIsTiedToTheCallsMediaExecutor)
{
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":4,"mediaType":0})");
    Take();
    ExpectEach({
        {R"({"inf":"IAudioIo","mt":"CreateChannel","id":0,"callId":4})", {"audio CreateChannel", "channel created"}},
        {R"({"inf":"IAudioIo","mt":"InitializeChannel","id":0,"callId":4,"coder":22,"sc":true,"mediaPacketizationMs":20})",
         {"audio InitializeChannel 1 coder=22 sc=1 ms=20"}},
        {R"({"inf":"IAudioIo","mt":"InitializeChannel","id":0,"callId":5,"coder":22})", {}},
        // "Open" acts the same under either interface name.
        {R"({"inf":"IAudioIo","mt":"Open","id":0,"callId":4})", {"channel Open"}},
        // A second channel for the call replaces the first, which closes and goes at once.
        {R"({"inf":"IAudioIo","mt":"CreateChannel","id":0,"callId":4})",
         {"channel Close", "channel deleted", "audio CreateChannel", "channel created"}},
        {R"({"inf":"IAudioIoChannel","mt":"Open","id":0,"callId":4})", {"channel Open"}},
        // An audio channel closes and goes at once.
        {R"({"inf":"IAudioIoChannel","mt":"Close","id":0,"callId":4})", {"channel Close", "channel deleted"}},
        {R"({"inf":"IAudioIoChannel","mt":"Close","id":0,"callId":4})", {}},
    });
    // Without an audio device no channel results, and nothing is handed on.
    audioIo.noDevice = true;
    Recv(R"({"inf":"IAudioIo","mt":"CreateChannel","id":0,"callId":4})");
    Recv(R"({"inf":"IAudioIoChannel","mt":"Open","id":0,"callId":4})");
    EXPECT_EQ(Take(), Events({"audio CreateChannel"}));
}

TEST_F(RemoteUAudioIoTest, ServiceEventsGoBackAsMessages)
{
    ASSERT_NE(audioIo.deviceUser, nullptr) << "registered when the session side came";
    ASSERT_NE(audioIo.hookUser, nullptr);
    audioIo.deviceUser->MediaIoDeviceAdded(&audioIo, nullptr, "mic-1", 2, 0x11, "Head \"set\"", true);
    audioIo.deviceUser->MediaIoDeviceRemoved(&audioIo, nullptr, "mic-1");
    audioIo.deviceUser->MediaIoDeviceFailed(&audioIo, nullptr, "spk");
    audioIo.deviceUser->MediaIoQueryDevicesResult(&audioIo, nullptr);
    audioIo.hookUser->HookKeyReceived(&audioIo, "hs", 0x81);
    audioIo.hookUser->HookDeviceMsg(&audioIo, "hs", "busy");
    Run();
    EXPECT_EQ(Replies(),
              Events({R"({"inf":"UAudioIo","mt":"MediaIoDeviceAdded","deviceId":"mic-1","deviceType":2,)"
                      R"("deviceCapabilities":17,"deviceName":"Head \"set\""})",
                      R"({"inf":"UAudioIo","mt":"MediaIoDeviceRemoved","deviceId":"mic-1"})",
                      R"({"inf":"UAudioIo","mt":"MediaIoDeviceFailed","deviceId":"spk"})",
                      R"({"inf":"UAudioIo","mt":"MediaIoQueryDevicesResult"})",
                      R"({"inf":"UAudioIo","mt":"HookKeyReceived","deviceId":"hs","key":129})",
                      R"({"inf":"UAudioIo","mt":"HookDeviceMsg","deviceId":"hs","msg":"busy"})"}));
}

TEST_F(RemoteUAudioIoTest, LostRelayStopsTheDeviceAndClosesTheChannels)
{
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":4,"mediaType":0})");
    Recv(R"({"inf":"IAudioIo","mt":"CreateChannel","id":0,"callId":4})");
    Recv(R"({"inf":"IAudioIo","mt":"StartDevice","deviceId":"a","deviceMode":1})");
    Recv(R"({"inf":"IAudioIo","mt":"StartDevice","deviceId":"b","deviceMode":1})");
    Take();
    // Only the last device started is stopped, and leaving the service is the last call; when
    // the relay connection then closes there is nothing left to do.
    Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerDisconnected"})");
    EXPECT_EQ(Take(), Events({"channel Close", "channel deleted", "audio StopDevice b", "audio RemoveHookDeviceUser",
                              "audio RemoveDeviceIoUser", "media1 Close", "ringer RemoveDeviceIoUser",
                              "ringer RemoveRingtoneUser"}));
    EXPECT_EQ(audioIo.deviceUser, nullptr);
    EXPECT_EQ(audioIo.hookUser, nullptr);
    // A client that starts something registers again; a device it stopped is not stopped again.
    Recv(R"({"inf":"IAudioIo","mt":"StartDevice","deviceId":"c","deviceMode":1})");
    Recv(R"({"inf":"IAudioIo","mt":"StopDevice","deviceId":"c"})");
    EXPECT_EQ(Take(), Events({"audio AddDeviceIoUser", "audio StartDevice c 1", "audio StopDevice c"}));
    Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerDisconnected"})");
    EXPECT_EQ(Take(), Events({"audio RemoveHookDeviceUser", "audio RemoveDeviceIoUser"}));
}

TEST_F(RemoteUAudioIoTest, LostRelayStopsTheTonesAndTheLoopTestItStarted)
{
    Recv(R"({"inf":"IAudioIo","mt":"StartDualTones","toneFlags":0,"tones":[{"onTimeMs":60000,"frequency0":425}]})");
    Recv(R"({"inf":"IAudioIo","mt":"LoopTest","on":true})");
    Take();
    Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerDisconnected"})");
    EXPECT_EQ(Take(), Events({"audio StopDualTones", "audio LoopTest 0", "audio RemoveHookDeviceUser",
                              "audio RemoveDeviceIoUser", "ringer RemoveDeviceIoUser", "ringer RemoveRingtoneUser"}));
    // What the client stopped itself is not stopped again.
    Recv(R"({"inf":"IAudioIo","mt":"StartDualTones","toneFlags":0,"tones":[{"onTimeMs":60000,"frequency0":425}]})");
    Recv(R"({"inf":"IAudioIo","mt":"StopDualTones"})");
    Recv(R"({"inf":"IAudioIo","mt":"LoopTest","on":true})");
    Recv(R"({"inf":"IAudioIo","mt":"LoopTest","on":false})");
    Take();
    Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerDisconnected"})");
    EXPECT_EQ(Take(), Events({"audio RemoveHookDeviceUser", "audio RemoveDeviceIoUser"}));
}

}  // namespace
