#include <gtest/gtest.h>

#include <string>

#include "remote_services/messages/audio_messages.h"
#include "test/remote_services/messages/message_wire.h"

namespace {

// The proxy's writer and the executor's reader of the audio service and its channels, and
// back (the hook events the other way).
TEST(AudioMessagesTest, EachMessageComesBackAsItWasWritten)
{
    MessageWire w;
    const RemoteInterface I = RemoteInterface::IAudioIo, C = RemoteInterface::IAudioIoChannel,
                          U = RemoteInterface::UAudioIo;
    RemoteStartDualTones tones{2, 2, {{400, 200, 425, -2560, 0, 0}, {0, 4000, 0, 0, 0, -32768}}};
    struct Row {
        std::string text;
        const char* expected;
    } rows[] = {
        {w.RoundTrip(I, remote_mt::StartDevice, RemoteStartDevice{"mic-1", 3}),
         R"({"inf":"IAudioIo","mt":"StartDevice","deviceId":"mic-1","deviceMode":3})"},
        {w.RoundTrip(I, remote_mt::AcquireHookDevice, RemoteDeviceOf{"hook-1"}),
         R"({"inf":"IAudioIo","mt":"AcquireHookDevice","deviceId":"hook-1"})"},
        {w.RoundTrip(I, remote_mt::SendHookKey, RemoteSendHookKey{"hook-1", 17, 2, "+4930", "Ann"}),
         R"({"inf":"IAudioIo","mt":"SendHookKey","deviceId":"hook-1","key":17,"callId":2,"number":"+4930","name":"Ann"})"},
        {w.RoundTrip(I, remote_mt::Mute, RemoteMute{true, false}),
         R"({"inf":"IAudioIo","mt":"Mute","microphone":true,"speaker":false})"},
        {w.RoundTrip(I, remote_mt::StartDualTones, tones),
         R"({"inf":"IAudioIo","mt":"StartDualTones","toneFlags":2,"toneCount":2,"tones":[{"onTimeMs":400,"offTimeMs":200,"frequency0":425,"level0":-2560,"frequency1":0,"level1":0},{"onTimeMs":0,"offTimeMs":4000,"frequency0":0,"level0":0,"frequency1":0,"level1":-32768}]})"},
        {w.RoundTrip(I, remote_mt::LoopTest, RemoteLoopTest{true}), R"({"inf":"IAudioIo","mt":"LoopTest","on":true})"},
        {w.RoundTrip(I, remote_mt::InitializeChannel, RemoteInitializeAudioChannel{0, 4, 8, true, 20}),
         R"({"inf":"IAudioIo","mt":"InitializeChannel","id":0,"callId":4,"coder":8,"sc":true,"mediaPacketizationMs":20})"},
        {w.RoundTrip(C, remote_mt::Open, RemoteChannelOf{0, 4}), R"({"inf":"IAudioIoChannel","mt":"Open","id":0,"callId":4})"},
        {w.RoundTrip(U, remote_mt::HookDeviceMsg, RemoteHookDeviceMsg{"hook-1", "offhook"}),
         R"({"inf":"UAudioIo","mt":"HookDeviceMsg","deviceId":"hook-1","msg":"offhook"})"},
        {w.RoundTrip(U, remote_mt::HookKeyReceived, RemoteHookKeyReceived{"hook-1", 255}),
         R"({"inf":"UAudioIo","mt":"HookKeyReceived","deviceId":"hook-1","key":255})"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.text, r.expected);
}

TEST(AudioMessagesTest, MissingOrWrongTypedMembers)
{
    MessageWire w;
    // A channel's call is named by a number; a message without one is no channel's.
    RemoteCallOf call;
    EXPECT_TRUE(w.Read(R"({"mt":"Open","callId":3})", &call));
    EXPECT_EQ(call.callId, 3);
    EXPECT_FALSE(w.Read(R"({"mt":"Open","callId":"3"})", &call));
    EXPECT_FALSE(w.Read(R"({"mt":"Open"})", &call));

    // A hook event without its device is refused.
    RemoteHookKeyReceived key;
    EXPECT_FALSE(w.Read(R"({"mt":"HookKeyReceived","key":5})", &key));
    RemoteHookDeviceMsg hook;
    EXPECT_FALSE(w.Read(R"({"mt":"HookDeviceMsg","deviceId":null,"msg":"x"})", &hook));

    // Tone records are as many as the objects there are, whatever the count says; what is not
    // an object is passed over.
    RemoteStartDualTones tones;
    EXPECT_TRUE(w.Read(R"({"toneCount":9,"tones":[{"onTimeMs":100},5,{"level0":-1}]})", &tones));
    ASSERT_EQ(tones.tones.size(), 2u);
    EXPECT_EQ(tones.tones[0].onTimeMs, 100);
    EXPECT_EQ(tones.tones[1].level0, -1);
    EXPECT_TRUE(w.Read(R"({"tones":"none"})", &tones));
    EXPECT_TRUE(tones.tones.empty());
}

}  // namespace
