// The video executor behind the Citrix instance: the client's "IVideoIo" and "IVideoIoChannel"
// messages reach the video service with their arguments, the local encoder starts once both a
// camera and a coder are known, each channel is tied to its call's video media, the service's
// camera and desktop events go back as "UVideoIo" messages, and a lost relay leaves no camera,
// user or channel behind.
#include <gtest/gtest.h>

#include "remote_services/executors/remote_services_uvideoio.h"
#include "test/remote_services/remote_executor_fixture.h"

namespace {

using RemoteUVideoIoTest = RemoteExecutorTest;

const std::string kLocal = "12345678-abcd-0000-abcd-123456789012";

TEST_F(RemoteUVideoIoTest, MessagesReachTheVideoService)
{
    ExpectEach({
        {R"({"inf":"IVideoIo","mt":"QueryDevices"})", {"video QueryDevices ctx"}},
        // No channel has given a coder yet: the camera starts without an encoder.
        {R"({"inf":"IVideoIo","mt":"StartVideoDevice","deviceId":"cam-1","width":640,"height":360,"deviceMode":1})",
         {"video StartVideoDevice cam-1 640x360 mode=1"}},
        // Whatever coder was started, the encoder stops as VP8 (129).
        {R"({"inf":"IVideoIo","mt":"StopDevice","deviceId":"cam-1"})",
         {"video StopDevice cam-1", "video StopLocalVideoEncoder " + kLocal + " coder=129"}},
        {R"({"inf":"IVideoIo","mt":"SubscribeApplications"})", {}},
        {R"({"inf":"IVideoIo","mt":"RemoteShareApplication"})", {"video RemoteShareApplication"}},
        {R"({"inf":"IVideoIo","mt":"RemoteUnshareApplication"})", {"video RemoteUnshareApplication"}},
        {R"({"inf":"IVideoIo","mt":"ShareApplication","id":7})", {"video ShareApplication 7"}},
        {R"({"inf":"IVideoIo","mt":"UnshareApplication","id":7})", {"video UnshareApplication 7"}},
        // Channel messages need a callId, and a video media executor of that call for the channel.
        {R"({"inf":"IVideoIo","mt":"CreateChannel","id":1})", {}},
        {R"({"inf":"IVideoIo","mt":"CreateChannel","id":1,"callId":4})", {}},
        {R"({"inf":"IVideoIoChannel","mt":"Initialize","id":1,"callId":4,"channelId":"c","coder":129})", {}},
        {R"({"inf":"IVideoIoChannel","mt":"Open","id":1,"callId":4})", {}},
        {R"({"inf":"IVideoIoChannel","mt":"Close","id":1,"callId":4})", {}},
        {R"({"inf":"IVideoIo","mt":"Unknown","callId":4})", {}},
    });
    // The failed "Initialize" gave no coder: a camera still starts alone.
    Recv(R"({"inf":"IVideoIo","mt":"StartVideoDevice","deviceId":"cam-2"})");
    EXPECT_EQ(Take(), Events({"video StartVideoDevice cam-2 0x0 mode=0"}));
    EXPECT_EQ(Replies(), Events{});
}

TEST_F(RemoteUVideoIoTest, ChannelIsTiedToTheCallsVideoMedia)
{
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":4,"mediaType":1})");
    // An audio media of the call is not the video channel's user.
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":4,"mediaType":0})");
    Take();
    ExpectEach({
        {R"({"inf":"IVideoIo","mt":"CreateChannel","id":1,"callId":4})", {"video CreateChannel", "vchannel created"}},
        {R"({"inf":"IVideoIo","mt":"StartVideoDevice","deviceId":"cam-1","width":320,"height":180,"deviceMode":0})",
         {"video StartVideoDevice cam-1 320x180 mode=0"}},
        // The coder arrives second: it starts the encoder.
        {R"({"inf":"IVideoIoChannel","mt":"Initialize","id":1,"callId":4,"channelId":"ch","coder":129,"connType":0})",
         {"vchannel Initialize ch coder=129 conn=0 flag=1", "video StartLocalVideoEncoder " + kLocal + " coder=129 1"}},
        {R"({"inf":"IVideoIo","mt":"Open","id":1,"callId":4})", {"vchannel Open"}},
    });
    // Initialised from "Initialize" on: RTP flows both ways between the channel and the media.
    const u8 packet[100] = {};
    ASSERT_NE(videoIo.lastChannel, nullptr);
    videoIo.lastChannel->user->MediaIoRtpSend(packet, sizeof(packet), 3000, 1, true);
    mediaProvider.made[0]->user->MediaRtpRecvResult(mediaProvider.made[0], packet, sizeof(packet), 6000, 1, true);
    EXPECT_EQ(Take(), Events({"media1 RtpSend 100 ts=3000 11", "vchannel RtpRecv 100 ts=6000 seq=1 m=1"}));

    // A camera switch with the coder known: the encoder starts first, then the new camera.
    ExpectEach({
        {R"({"inf":"IVideoIo","mt":"StopDevice","deviceId":"cam-1"})",
         {"video StopDevice cam-1", "video StopLocalVideoEncoder " + kLocal + " coder=129"}},
        {R"({"inf":"IVideoIo","mt":"StartVideoDevice","deviceId":"cam-2","width":320,"height":180,"deviceMode":0})",
         {"video StartLocalVideoEncoder " + kLocal + " coder=129 1", "video StartVideoDevice cam-2 320x180 mode=0"}},
        // A video channel closes from a later report; the media executor deletes it then.
        {R"({"inf":"IVideoIoChannel","mt":"Close","id":1,"callId":4})", {"vchannel Close"}},
        {R"({"inf":"IVideoIoChannel","mt":"Open","id":1,"callId":4})", {}},
    });
    videoIo.CompleteCloses();
    EXPECT_EQ(Take(), Events({"vchannel deleted"}));
    // A second channel for the call replaces the first.
    ExpectEach({
        {R"({"inf":"IVideoIo","mt":"CreateChannel","id":1,"callId":4})", {"video CreateChannel", "vchannel created"}},
        {R"({"inf":"IVideoIo","mt":"CreateChannel","id":1,"callId":4})",
         {"vchannel Close", "video CreateChannel", "vchannel created"}},
    });
    videoIo.CompleteCloses();
    EXPECT_EQ(Take(), Events({"vchannel deleted"}));
}

// The video media's feedback reaches the call's video channel as its RTP does; the client is
// told of key-frame requests and NACKs, never of the sent key frame's sequence numbers, which are
// the channel's encoder's alone.
TEST_F(RemoteUVideoIoTest, TheVideoMediasFeedbackReachesTheChannelAndTheClient)
{
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":4,"mediaType":1})");
    Recv(R"({"inf":"IVideoIo","mt":"CreateChannel","id":1,"callId":4})");
    Recv(R"({"inf":"IVideoIoChannel","mt":"Initialize","id":1,"callId":4,"channelId":"ch","coder":129})");
    Recv(R"({"inf":"IVideoIoChannel","mt":"Open","id":1,"callId":4})");
    Run();
    Take();
    Replies();
    struct Case {
        unsigned event;
        uintptr_t data;
        std::string channel, client;
    };
    const std::string told = R"({"inf":"UMedia","mt":"MediaEventReceived","id":1,"callId":4,"event":)";
    const byte record[8] = {};
    for (const Case& c : {Case{MEDIA_EVENT_FIR, 0, "vchannel EventRecv 0", told + R"(0,"kind":"video"})"},
                          Case{MEDIA_EVENT_PLI, 0, "vchannel EventRecv 1", told + R"(1,"kind":"video"})"},
                          Case{MEDIA_EVENT_KEY_FRAME_SEQUENCES, (uintptr_t)record, "vchannel EventRecv 2", ""},
                          Case{MEDIA_EVENT_NACK, 0x01028001, "vchannel EventRecv 3 1 2 128 1",
                               told + R"(3,"kind":"video"})"}}) {
        SCOPED_TRACE(c.event);
        FakeMedia* media = mediaProvider.made[0];
        media->user->MediaEventReceived(media, c.event, (void*)c.data);
        Run();
        EXPECT_EQ(Take(), Events({c.channel}));
        EXPECT_EQ(Replies(), c.client.empty() ? Events{} : Events({c.client}));
    }
}

// Once the video media connects, the channel's encoders are asked for a key frame: what they sent
// before never reached the peer. A failed connect asks nothing.
TEST_F(RemoteUVideoIoTest, AConnectedVideoMediaAsksItsChannelForAKeyFrame)
{
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":4,"mediaType":1})");
    Recv(R"({"inf":"IVideoIo","mt":"CreateChannel","id":1,"callId":4})");
    Recv(R"({"inf":"IVideoIoChannel","mt":"Initialize","id":1,"callId":4,"channelId":"ch","coder":129})");
    Recv(R"({"inf":"IVideoIoChannel","mt":"Open","id":1,"callId":4})");
    Run();
    Take();
    FakeMedia* media = mediaProvider.made[0];
    media->user->MediaConnectResult(media, "ice failed");
    EXPECT_EQ(Take(), Events{});
    media->user->MediaConnectResult(media, nullptr);
    EXPECT_EQ(Take(), Events({"vchannel EventRecv 0"}));
}

TEST_F(RemoteUVideoIoTest, ServiceEventsGoBackAsMessages)
{
    ASSERT_NE(videoIo.deviceUser, nullptr) << "registered when the session side came";
    ASSERT_NE(videoIo.sharingUser, nullptr);
    videoIo.deviceUser->MediaIoDeviceAdded(&videoIo, nullptr, "cam-1", 128, 1, "FaceTime HD", true);
    videoIo.deviceUser->MediaIoDeviceRemoved(&videoIo, nullptr, "cam-1");
    videoIo.deviceUser->MediaIoDeviceFailed(&videoIo, nullptr, "cam-2");
    videoIo.deviceUser->MediaIoQueryDevicesResult(&videoIo, nullptr);
    UAppSharingIo* sharing = videoIo.sharingUser;
    // Desktops are offered with the local mark; an empty name stays empty, a missing description
    // stays out; application windows are not offered, but every removal is passed on.
    sharing->AddAppSharingApplication(1, "Display 1", "Built-in", "hw", "ICON", "THUMB", true);
    sharing->AddAppSharingApplication(2, "", nullptr, nullptr, nullptr, nullptr, true);
    sharing->AddAppSharingApplication(3, "Mail", "Inbox", nullptr, "i", "t", false);
    sharing->AddAppSharingApplication(4, nullptr, "no name", nullptr, nullptr, nullptr, true);
    sharing->RemoveAppSharingApplication(3);
    Run();
    EXPECT_EQ(Replies(),
              Events({R"({"inf":"UVideoIo","mt":"MediaIoDeviceAdded","deviceId":"cam-1","deviceType":128,)"
                      R"("deviceCapabilities":1,"deviceName":"FaceTime HD"})",
                      R"({"inf":"UVideoIo","mt":"MediaIoDeviceRemoved","deviceId":"cam-1"})",
                      R"({"inf":"UVideoIo","mt":"MediaIoDeviceFailed","deviceId":"cam-2"})",
                      R"({"inf":"UVideoIo","mt":"MediaIoQueryDevicesResult"})",
                      R"x({"inf":"UVideoIo","mt":"AddAppSharingApplication","id":1,"name":"Display 1 (local PC)",)x"
                      R"x("desc":"Built-in (local PC)","icon":"ICON","thumbnail":"THUMB","isDesktop":true})x",
                      R"({"inf":"UVideoIo","mt":"AddAppSharingApplication","id":2,"name":"","isDesktop":true})",
                      R"({"inf":"UVideoIo","mt":"RemoveAppSharingApplication","id":3})"}));
}

TEST_F(RemoteUVideoIoTest, LostRelayStopsTheCameraAndClosesTheChannels)
{
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":4,"mediaType":1})");
    Recv(R"({"inf":"IVideoIo","mt":"CreateChannel","id":1,"callId":4})");
    Recv(R"({"inf":"IVideoIoChannel","mt":"Initialize","id":1,"callId":4,"channelId":"ch","coder":129})");
    Recv(R"({"inf":"IVideoIo","mt":"StartVideoDevice","deviceId":"a"})");
    Recv(R"({"inf":"IVideoIo","mt":"StartVideoDevice","deviceId":"b"})");
    Take();
    // Only the last camera started is stopped; the encoder is left to the next client.
    Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerDisconnected"})");
    EXPECT_EQ(Take(), Events({"audio RemoveHookDeviceUser", "audio RemoveDeviceIoUser", "media1 Close",
                              "vchannel Close", "video StopDevice b", "ringer RemoveDeviceIoUser",
                              "ringer RemoveRingtoneUser"}));
    EXPECT_EQ(videoIo.deviceUser, nullptr);
    EXPECT_EQ(videoIo.sharingUser, nullptr);
    // A camera the client stopped is not stopped again.
    Recv(R"({"inf":"IVideoIo","mt":"StartVideoDevice","deviceId":"c"})");
    Recv(R"({"inf":"IVideoIo","mt":"StopDevice","deviceId":"c"})");
    Take();
    Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerDisconnected"})");
    EXPECT_EQ(Take(), Events{});
    EXPECT_EQ(videoIo.deviceUser, nullptr);
}

}  // namespace
