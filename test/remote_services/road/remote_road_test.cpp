// One call on the remote-services road with a media session of our own as the far peer: the
// local description goes to the client as "MediaInitializeComplete", the peer's comes back as
// "Connect", ICE and DTLS-SRTP connect, RTP crosses both ways between the peer and the call's
// audio channel, and the hang-up and close end with "MediaCloseComplete" and no executor left.
#include "test/remote_services/road/remote_road_fixture.h"

namespace {

const int kPackets = 20;

TEST_F(RemoteRoadTest, CallConnectsCarriesRtpAndCloses)
{
    SocketScript script(mux, 30);
    StartCall(script, 1, [this] { StartPeer(); })
        .When([this] { return call.Find("MediaInitializeComplete") >= 0 && !peerUser.locals.empty(); },
              [this] { ExchangeDescriptions(); })
        .When([this] { return call.Find("MediaConnectResult") >= 0 && peerUser.events.size() >= 2; },
              [this] {
                  EXPECT_GE(call.Find(R"("state":"connected")"), 0) << call.messages.back();
                  EXPECT_EQ(peerUser.events[1], "connect null");
                  SendRtp(kPackets);
              })
        .When([this] { return ChannelPackets() >= kPackets && peerUser.rtp.size() >= kPackets; },
              [this] {
                  for (int i = 0; i < kPackets; i++) EXPECT_EQ(peerUser.rtp[(size_t)i], std::vector<byte>(160, (byte)i));
                  call.HangUp();
                  peer->Close();
              })
        .When([this] { return call.Find("MediaCloseComplete") >= 0 && peerUser.events.back() == "close"; },
              [this] {
                  delete peer;
                  peer = nullptr;
                  citrix->Stop();
              })
        .When([this] { return service->citrixInstance == nullptr; }, [] {});
    ASSERT_TRUE(script.Run()) << "steps done: " << script.StepsDone();
    EXPECT_FALSE(call.PasswordInReplies());
}

}  // namespace
