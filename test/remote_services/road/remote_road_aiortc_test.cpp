// One call on the remote-services road answered by aiortc (Debian's python3-aiortc, through the
// tests' aiortc peer script and SDP translation): the client takes the executor's local
// description from "MediaInitializeComplete", offers its G.711 mu-law part to aiortc, and gives
// aiortc's answer to the executor as "Connect"; the call connects, the channel's tone reaches
// aiortc, which decodes it, aiortc's tone reaches the channel, and the hang-up ends the call.
#include "media/media_names.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/call/call_tone.h"
#include "test/remote_services/road/remote_road_fixture.h"

namespace {

const int kToneFrames = 100;  // two seconds

class RemoteRoadAiortcTest : public RemoteRoadTest {
protected:
    // One 20 ms frame of the tone from the channel, every 20th tick of the script; true once all
    // went and aiortc's tone has reached the channel.
    bool Tone()
    {
        if (ticks++ % 20 == 0 && sent < kToneFrames) {
            u32 at = (u32)(160 * sent++);
            std::vector<byte> frame = ToneFrame(at);
            audioIo.lastChannel->user->MediaIoRtpSend(frame.data(), frame.size(), at, 0, false);
        }
        return sent == kToneFrames && ChannelPackets() >= kToneFrames / 2;
    }

    AiortcPeer aiortc{"127.0.0.3"};
    int ticks = 0;
    int sent = 0;
};

TEST_F(RemoteRoadAiortcTest, AiortcAnswersAndHearsTheChannel)
{
    SocketScript script(mux, 40);
    StartCall(script, CODEC_G711U, nullptr)
        .When([this] { return call.Find("MediaInitializeComplete") >= 0; },
              [this] {
                  std::string why;
                  ASSERT_TRUE(call.Negotiate(&aiortc, CODEC_G711U, &why)) << why;
              })
        .When([this] { return call.Find("MediaConnectResult") >= 0; },
              [this] { EXPECT_GE(call.Find(R"("state":"connected")"), 0) << call.messages.back(); })
        .When([this] { return Tone(); },
              [this] {
                  std::string why;
                  EXPECT_TRUE(HeardByAiortc(&aiortc, kToneFrames / 2, &why)) << why;
                  call.HangUp();
              })
        .When([this] { return call.Find("MediaCloseComplete") >= 0; }, [this] { citrix->Stop(); })
        .When([this] { return service->citrixInstance == nullptr; }, [] {});
    ASSERT_TRUE(script.Run()) << "steps done: " << script.StepsDone();
    EXPECT_FALSE(call.PasswordInReplies());
    aiortc.Request(R"({"op": "close"})");
    AiortcEvent closed;
    EXPECT_TRUE(aiortc.Wait("closed", &closed));
}

}  // namespace
