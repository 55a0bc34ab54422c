// The audio proxy of an in-session instance driving the application's audio executor across
// real framing: its calls reach the executor's audio service with their arguments, the channel
// of a call is made, initialised, opened and tied to that call's media on the far side, and the
// peer's devices and hook events are mirrored into a real local audio service (one of remote
// devices) until the remote client goes.
#include <gtest/gtest.h>

#include <memory>

#include "test/remote_services/proxies/remote_proxy_fixture.h"

namespace {

// The owner of a call in the session: the user of its media proxy and of its audio channel.
class AudioCall : public SessionCall, public UMediaIoChannel {
public:
    void MediaIoRtpSend(const u8*, size_t, u32, int, bool) override {}
};

class RemoteProxyAudioTest : public RemoteProxyTest {
protected:
    // A call and its audio media, announced to the far side; the media is not initialised yet.
    IMedia* StartCall(AudioCall* call)
    {
        inSession->CreateCall(RemoteCallUser(call));
        IMedia* media = inSession->CreateMedia(loop, call, nullptr, 0);
        Carry();
        EXPECT_EQ(Take(), Events({"media" + std::to_string(mediaProvider.made.size()) + " created type=0"}));
        return media;
    }
    // With the client there, a call whose media is initialised and whose channel, made after
    // that, is announced at once.
    std::unique_ptr<IAudioIoChannel> AnnouncedChannel(AudioCall* call, IMedia** media)
    {
        Connect();
        *media = StartCall(call);
        Initialize(*media);
        Carry();
        Take();
        std::unique_ptr<IAudioIoChannel> channel(audio->CreateChannel(call));
        Carry();
        EXPECT_EQ(Take(), Events({"audio CreateChannel", "channel created"}));
        return channel;
    }
    static void Initialize(IMedia* media)
    {
        media->Initialize(nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, false, false, false,
                          false, 0, 0, nullptr, false, nullptr, true, nullptr, nullptr, nullptr, nullptr, false, false,
                          nullptr, nullptr, nullptr);
    }
};

TEST_F(RemoteProxyAudioTest, CallsReachTheExecutorsAudioService)
{
    Connect();
    const DualTone tones[] = {{100, 50, 440, -10, 480, -12}, {200, 0, 0, 0, 65535, -32768}};
    ExpectCalls<IAudioIo>(
        audio,
        {
            {[](IAudioIo* a) { EXPECT_STREQ(a->StartDevice(nullptr, nullptr, "mic-1", 2), "mic-1"); },
             {"audio StartDevice mic-1 2"}},
            {[](IAudioIo* a) { a->StopDevice(nullptr, "mic-1"); }, {"audio StopDevice mic-1"}},
            {[](IAudioIo* a) { a->StartHookDevice("hs"); }, {"audio StartHookDevice hs"}},
            {[](IAudioIo* a) { a->StopHookDevice("hs"); }, {"audio StopHookDevice hs"}},
            {[](IAudioIo* a) { a->SendHookKey("hs", 44, 3, "12", "Al"); },
             {"audio SendHookKey hs key=44 call=3 12,Al"}},
            {[](IAudioIo* a) { a->AcquireHookDevice("hs"); },
             {"audio AddHookDeviceUser", "audio AcquireHookDevice hs"}},
            {[](IAudioIo* a) { a->Mute(true, false); }, {"audio Mute 10"}},
            {[](IAudioIo* a) { a->Mute(false, true); }, {"audio Mute 01"}},
            {[&](IAudioIo* a) { a->StartDualTones(3, 2, tones); },
             {"audio StartDualTones flags=3 count=2 [100,50,440,-10,480,-12] [200,0,0,0,65535,-32768]"}},
            {[](IAudioIo* a) { a->StartDualTones(0, 0, nullptr); }, {"audio StartDualTones flags=0 count=0"}},
            {[](IAudioIo* a) { a->StopDualTones(); }, {"audio StopDualTones"}},
            {[](IAudioIo* a) { a->LoopTest(true); }, {"audio LoopTest 1"}},
            {[](IAudioIo* a) { a->QueryDevices(nullptr); }, {"audio AddDeviceIoUser", "audio QueryDevices ctx"}},
        });
}

TEST_F(RemoteProxyAudioTest, PeersDevicesMirroredUntilTheClientGoes)
{
    Connect();
    UDeviceIo* executor = audioIo.deviceUser;
    ASSERT_NE(executor, nullptr);
    executor->MediaIoDeviceAdded(&audioIo, nullptr, "mic-1", DEVICE_TYPE_HEADSET, 0x11, "Head \"set\"", true);
    executor->MediaIoDeviceAdded(&audioIo, nullptr, "spk", DEVICE_TYPE_HANDSFREE, 4, "Speakers", false);
    executor->MediaIoDeviceAdded(&audioIo, nullptr, "spk", DEVICE_TYPE_HANDSFREE, 4, "Speakers", false);
    executor->MediaIoDeviceFailed(&audioIo, nullptr, "spk");
    executor->MediaIoQueryDevicesResult(&audioIo, nullptr);
    Carry();
    // The local service lists what the peer announced once the list is complete (unasked, so
    // without an end of its own).
    EXPECT_EQ(events.r.Take(), Events({"local add mic-1 2,17 Head \"set\"", "local add spk 3,4 Speakers"}));
    EXPECT_EQ(localAudio->DeviceCapabilities("spk"), 4u);
    EXPECT_EQ(audio->DeviceCapabilities("mic-1"), 17u);

    executor->MediaIoDeviceRemoved(&audioIo, nullptr, "spk");
    executor->MediaIoDeviceRemoved(&audioIo, nullptr, "never-added");
    Carry();
    EXPECT_EQ(events.r.Take(), Events({"local remove spk"}));
    EXPECT_EQ(localAudio->DeviceCapabilities("spk"), 0u);

    // The client goes: its devices leave the local service.
    Disconnect();
    EXPECT_EQ(events.r.Take(), Events({"local remove mic-1"}));
    EXPECT_EQ(localAudio->DeviceCapabilities("mic-1"), 0u);
}

TEST_F(RemoteProxyAudioTest, HookEventsReachTheLocalUsers)
{
    Connect();
    ASSERT_NE(audioIo.hookUser, nullptr);
    audioIo.hookUser->HookKeyReceived(&audioIo, "hs", 0x81);
    audioIo.hookUser->HookDeviceMsg(&audioIo, "hs", "busy");
    audioIo.hookUser->HookDeviceMsg(&audioIo, "hs", nullptr);
    Carry();
    EXPECT_EQ(events.r.Take(), Events({"local key hs 129", "local hook hs busy", "local hook hs -"}));
}

TEST_F(RemoteProxyAudioTest, ChannelIsTiedToTheCallsMediaOnTheFarSide)
{
    Connect();
    AudioCall call;
    IMedia* media = StartCall(&call);
    ASSERT_NE(media, nullptr);

    // Before the media is initialised it has no id for the channel: nothing is written.
    std::unique_ptr<IAudioIoChannel> channel(audio->CreateChannel(&call));
    ASSERT_NE(channel, nullptr);
    Carry();
    EXPECT_EQ(Take(), Events{});
    // Its initialisation gives the id: the channel is made on the far side, once.
    Initialize(media);
    Carry();
    Events made = Take();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0].rfind("media1 Initialize", 0), 0u) << made[0];
    EXPECT_EQ(Events(made.begin() + 1, made.end()), Events({"audio CreateChannel", "channel created"}));
    ASSERT_NE(audioIo.lastChannel, nullptr);

    audio->InitializeChannel(channel.get(), 22, true, 20);
    channel->Open();
    Carry();
    EXPECT_EQ(Take(), Events({"audio InitializeChannel 1 coder=22 sc=1 ms=20", "channel Open"}));

    // The far channel's packets go to the call's media and the media's to the channel, there.
    const u8 packet[160] = {};
    audioIo.lastChannel->user->MediaIoRtpSend(packet, sizeof(packet), 320, 0, false);
    mediaProvider.made[0]->user->MediaRtpRecvResult(mediaProvider.made[0], packet, sizeof(packet), 480, 1, false);
    EXPECT_EQ(Take(), Events({"media1 RtpSend 160 ts=320 00", "channel RtpRecv 160 ts=480 seq=1 m=0"}));

    // A channel that is not the proxy's is not announced.
    std::unique_ptr<IAudioIoChannel> foreign(IAudioIoChannel::Create(nullptr, &call));
    audio->InitializeChannel(foreign.get(), 8, false, 20);
    Carry();
    EXPECT_EQ(Take(), Events{});

    channel->Close();
    Carry();
    EXPECT_EQ(Take(), Events({"channel Close", "channel deleted"}));
    // Closed, the channel is no longer the proxy's.
    audio->InitializeChannel(channel.get(), 8, false, 20);
    Carry();
    EXPECT_EQ(Take(), Events{});
    media->Close();
    Carry();
}

// A channel made before the remote client went speaks again once it is back.
TEST_F(RemoteProxyAudioTest, ChannelSendsAgainAfterTheClientReconnects)
{
    AudioCall call;
    IMedia* media = nullptr;
    std::unique_ptr<IAudioIoChannel> channel = AnnouncedChannel(&call, &media);

    Disconnect();
    Carry();
    Take();
    channel->Open();
    Carry();
    EXPECT_EQ(Take(), Events{}) << "sent without the client";
    Connect();
    channel->Open();
    Carry();
    EXPECT_EQ(Take(), Events({"channel Open"}));
    channel->Close();
    Carry();
    EXPECT_EQ(Take(), Events({"channel Close", "channel deleted"}));
    media->Close();
    Carry();
}

TEST_F(RemoteProxyAudioTest, ChannelOfAnInitialisedMediaIsAnnouncedAtOnce)
{
    AudioCall call;
    IMedia* media = nullptr;
    std::unique_ptr<IAudioIoChannel> channel = AnnouncedChannel(&call, &media);
    // A user without a call gets a channel that the far side never hears of.
    AudioCall lone;
    std::unique_ptr<IAudioIoChannel> orphan(audio->CreateChannel(&lone));
    orphan->Open();
    Carry();
    EXPECT_EQ(Take(), Events{});

    // Closing the proxy (the instance stops) closes its channels on the far side.
    inSession->Stop();
    Carry();
    Events gone = Take();
    EXPECT_EQ(Events(gone.begin(), gone.begin() + 2), Events({"channel Close", "channel deleted"}));
    media->Close();
    Carry();
    ASSERT_EQ(session.service->localInstance, nullptr) << "the instance has ended";
    // The channels outlive the proxy with their users and send nothing more.
    channel->Close();
    orphan->Open();
    orphan->Close();
    Carry();
    EXPECT_EQ(Take(), Events{});
}

}  // namespace
