// The video proxy of an in-session instance driving the application's video executor across real
// framing: its calls reach the executor's video service with their arguments, the peer's cameras
// and desktops are mirrored into the session's local video service until the remote client
// goes, the channel of a call is made, initialised, opened and tied to that call's video media on
// the far side, and the sharing video the session encodes reaches that media as raw frames cut
// into pieces of the client's size.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "test/remote_services/proxies/remote_proxy_fixture.h"

namespace {

const std::string kLocal = "12345678-abcd-0000-abcd-123456789012";

// The owner of a call in the session: the user of its media proxy and of its video channel.
class VideoCall : public SessionCall, public UMediaIoChannel {
public:
    void MediaIoRtpSend(const u8*, size_t, u32, int, bool) override {}
    void MediaIoCloseComplete(IMediaIoChannel* channel) override { closed.push_back(channel); }
    std::vector<IMediaIoChannel*> closed;
};

class RemoteProxyVideoTest : public RemoteProxyTest {
protected:
    RemoteProxyVideoTest() { withVideo = true; }
    void SetUp() override
    {
        RemoteProxyTest::SetUp();
        video = inSession->GetVideoIo();
        ASSERT_NE(video, nullptr);
        sink = dynamic_cast<URemoteMediaAppSharing*>(video);
        ASSERT_NE(sink, nullptr);
    }
    static void Initialize(IMedia* media)
    {
        media->Initialize(nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 1, false, false, false,
                          false, 0, 0, nullptr, false, nullptr, true, nullptr, nullptr, nullptr, nullptr, false, false,
                          nullptr, nullptr, nullptr);
    }
    // The sizes of the frames the session sent since the last call.
    std::vector<size_t> SentSizes()
    {
        std::vector<size_t> sizes;
        for (const std::string& f : server.sent) sizes.push_back(f.size());
        server.sent.clear();
        return sizes;
    }

    IVideoIo* video = nullptr;
    URemoteMediaAppSharing* sink = nullptr;
};

TEST_F(RemoteProxyVideoTest, CallsReachTheExecutorsVideoService)
{
    Connect();
    ExpectCalls<IVideoIo>(
        video,
        {
            {[](IVideoIo* v) { EXPECT_STREQ(v->StartVideoDevice(nullptr, nullptr, "cam-1", 640, 360, 1), "cam-1"); },
             {"video StartVideoDevice cam-1 640x360 mode=1"}},
            {[](IVideoIo* v) { v->StopDevice(nullptr, "cam-1"); },
             {"video StopDevice cam-1", "video StopLocalVideoEncoder " + kLocal + " coder=129"}},
            {[](IVideoIo* v) { v->QueryDevices(nullptr); }, {"video QueryDevices ctx"}},
            {[](IVideoIo* v) { v->RemoteShareApplication(); }, {"video RemoteShareApplication"}},
            {[](IVideoIo* v) { v->RemoteUnshareApplication(); }, {"video RemoteUnshareApplication"}},
            {[&](IVideoIo*) { sink->ShareApplication(7); }, {"video ShareApplication 7"}},
            {[&](IVideoIo*) { sink->UnshareApplication(7); }, {"video UnshareApplication 7"}},
        });
}

// The client's arrival subscribes the session to the peer's shareable applications, once; the
// far side's list of them is what the mirror below is made of.
TEST_F(RemoteProxyVideoTest, TheClientsArrivalSubscribesToItsApplications)
{
    server.TakeSent();
    Connect();
    int subscriptions = 0;
    for (const std::string& body : server.TakeSent())
        if (body.find(R"("inf":"IVideoIo")") != std::string::npos &&
            body.find(R"("mt":"SubscribeApplications")") != std::string::npos)
            subscriptions++;
    EXPECT_EQ(subscriptions, 1);
}

TEST_F(RemoteProxyVideoTest, PeersCamerasAndDesktopsMirroredUntilTheClientGoes)
{
    Connect();
    UDeviceIo* executor = videoIo.deviceUser;
    ASSERT_NE(executor, nullptr);
    ASSERT_NE(videoIo.sharingUser, nullptr);
    executor->MediaIoDeviceAdded(&videoIo, nullptr, "cam-1", 128, 1, "Camera", true);
    executor->MediaIoDeviceAdded(&videoIo, nullptr, "cam-2", 128, 0, "USB Camera", false);
    executor->MediaIoDeviceFailed(&videoIo, nullptr, "cam-2");
    executor->MediaIoQueryDevicesResult(&videoIo, nullptr);
    executor->MediaIoDeviceRemoved(&videoIo, nullptr, "cam-2");
    videoIo.sharingUser->AddAppSharingApplication(1, "Display", "Main", nullptr, "I", "T", true);
    videoIo.sharingUser->RemoveAppSharingApplication(1);
    Carry();
    EXPECT_EQ(events.r.Take(), Events({"local video RemoteMediaIoDeviceAdded cam-1 128,1 Camera",
                                       "local video RemoteMediaIoDeviceAdded cam-2 128,0 USB Camera",
                                       "local video RemoteMediaIoDeviceFailed cam-2",
                                       "local video RemoteMediaIoQueryDevicesResult",
                                       "local video RemoteMediaIoDeviceRemoved cam-2",
                                       "local video RemoteAddAppSharingApplication 1 Display (local PC)|Main (local "
                                       "PC)|I|T desktop=1",
                                       "local video RemoteRemoveAppSharingApplication 1"}));
    // The client goes: its cameras leave the local service.
    Disconnect();
    EXPECT_EQ(events.r.Take(), Events({"local video RemoteMediaIoDeviceRemoved cam-1"}));
}

TEST_F(RemoteProxyVideoTest, ChannelIsTiedToTheCallsVideoMediaOnTheFarSide)
{
    Connect();
    VideoCall call;
    inSession->CreateCall(RemoteCallUser(&call));
    IMedia* media = inSession->CreateMedia(loop, &call, nullptr, 1);
    ASSERT_NE(media, nullptr);
    Carry();
    EXPECT_EQ(Take(), Events({"media1 created type=1"}));

    // No channel yet: sharing video goes nowhere.
    std::vector<u8> frame(3000, 0x5a);
    server.sent.clear();
    sink->EncodeResult(nullptr, frame.data(), (int)frame.size(), 9000, 33);
    EXPECT_EQ(SentSizes(), std::vector<size_t>{});

    // Before the media is initialised it has no id for the channel: nothing is written.
    std::unique_ptr<IVideoIoChannel> channel(video->CreateChannel(&call));
    ASSERT_NE(channel, nullptr);
    Carry();
    EXPECT_EQ(Take(), Events{});
    Initialize(media);
    Carry();
    Events made = Take();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0].rfind("media1 Initialize", 0), 0u) << made[0];
    EXPECT_EQ(Events(made.begin() + 1, made.end()), Events({"video CreateChannel", "vchannel created"}));

    channel->Initialize(nullptr, "ch", 129, VIDEO_CONN_REMOTE_RTP, true);
    channel->Open();
    Carry();
    EXPECT_EQ(Take(), Events({"vchannel Initialize ch coder=129 conn=0 flag=1", "vchannel Open"}));

    // A coded frame of 3,000 bytes leaves in pieces of 1500, 1500 and 17 bytes and reaches the
    // call's video media whole.
    server.sent.clear();
    sink->EncodeResult(nullptr, frame.data(), (int)frame.size(), 9000, 33);
    EXPECT_EQ(SentSizes(), std::vector<size_t>({1500, 1500, 17}));
    Carry();
    EXPECT_EQ(Take(), Events({"media1 RtpSend 3000 ts=9000 10"}));
    // The client's own piece size from then on.
    server.Deliver(R"({"inf":"StaticVirtualChannel","mt":"MTU","value":1000})");
    sink->EncodeResult(nullptr, frame.data(), 1200, 9033, 33);
    EXPECT_EQ(SentSizes(), std::vector<size_t>({1000, 217}));
    Carry();
    EXPECT_EQ(Take(), Events({"media1 RtpSend 1200 ts=9033 10"}));

    // The close is told to the far side and completes from a later pass.
    channel->Close();
    EXPECT_EQ(call.closed, std::vector<IMediaIoChannel*>{});
    Carry();
    EXPECT_EQ(call.closed, std::vector<IMediaIoChannel*>{channel.get()});
    EXPECT_EQ(Take(), Events({"vchannel Close"}));
    videoIo.CompleteCloses();
    EXPECT_EQ(Take(), Events({"vchannel deleted"}));
    // Closed, the channel is no longer the proxy's: no frame goes out for it.
    server.sent.clear();
    sink->EncodeResult(nullptr, frame.data(), 100, 9066, 33);
    EXPECT_EQ(SentSizes(), std::vector<size_t>{});
    media->Close();
    Carry();
}

}  // namespace
