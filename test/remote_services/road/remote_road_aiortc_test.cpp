// One call on the remote-services road answered by aiortc (Debian's python3-aiortc, through the
// tests' aiortc peer script and SDP translation): the client takes the executor's local
// description from "MediaInitializeComplete", offers its G.711 mu-law part to aiortc, and gives
// aiortc's answer to the executor as "Connect"; the call connects, the channel's tone reaches
// aiortc, which decodes it, aiortc's tone reaches the channel, and the hang-up ends the call.
#include <cmath>

#include "test/interop/media/sdp/sdp_media_config.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/road/remote_road_fixture.h"

namespace {

const int kToneFrames = 100;  // two seconds

// G.711 mu-law of one 16-bit sample.
byte Ulaw(int sample)
{
    int sign = sample < 0 ? 0x80 : 0;
    int magnitude = std::min(sample < 0 ? -sample : sample, 32635) + 132;
    int exponent = 7;
    for (int mask = 0x4000; !(magnitude & mask) && exponent > 0; mask >>= 1) exponent--;
    int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    return (byte)~(sign | exponent << 4 | mantissa);
}

class RemoteRoadAiortcTest : public RemoteRoadTest {
protected:
    // The offer of the executor's description, cut to G.711 mu-law as the client chooses, and
    // aiortc's answer back to the executor.
    void Negotiate()
    {
        std::string text = client.messages[(size_t)client.Find("MediaInitializeComplete")];
        auto json = std::make_unique<json_io>(&text[0]);
        ASSERT_TRUE(json->decode());
        bool noCandidates = false;
        MediaConfig* local = RemoteReadChannels(json.get(), json->get_object(0, "channels"), 0, true, &noCandidates);
        for (Codec *c = local->codecs.first, *next; c; c = next) {
            next = c->next;
            if (c->coder != 2) delete c;
        }
        std::string offer = MediaConfigToSdp(*local, SDP_SETUP_ACTPASS);
        local->Destroy();
        delete local;
        aiortc.Request(R"({"op": "offered", "sdp": )" + AiortcPeer::Quote(offer) + "}");
        AiortcEvent e;
        ASSERT_TRUE(aiortc.Wait("sdp", &e));
        int setup = SDP_SETUP_NONE;
        MediaConfig* remote = SdpToMediaConfig(e["sdp"], &setup);
        ASSERT_NE(remote, nullptr) << e["sdp"];
        RemoteMessage connect("IMedia", "Connect");
        connect.Int(connect.Root(), "id", 0);
        connect.Int(connect.Root(), "callId", 1);
        RemoteWriteChannels(&connect, connect.Root(), remote, 0, false, nullptr, 0);
        connect.Bool(connect.Root(), "iceRemoteRole", false);
        connect.Int(connect.Root(), "remoteDtlsRole", setup);
        connect.Send(&client, nullptr, 0, "Connect");
        remote->Destroy();
        delete remote;
    }
    // One 20 ms frame of a 1 kHz tone from the channel, every 20th tick of the script; true
    // once all went and aiortc's tone has reached the channel.
    bool Tone()
    {
        if (ticks++ % 20 == 0 && sent < kToneFrames) {
            byte frame[160];
            u32 at = (u32)(160 * sent++);
            for (u32 i = 0; i < 160; i++) frame[i] = Ulaw((int)(8000 * sin(2 * M_PI * 1000.0 * (at + i) / 8000)));
            audioIo.lastChannel->user->MediaIoRtpSend(frame, sizeof(frame), at, 0, false);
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
    StartCall(script, 2, nullptr)
        .When([this] { return client.Find("MediaInitializeComplete") >= 0; }, [this] { Negotiate(); })
        .When([this] { return client.Find("MediaConnectResult") >= 0; },
              [this] { EXPECT_GE(client.Find(R"("state":"connected")"), 0) << client.messages.back(); })
        .When([this] { return Tone(); },
              [this] {
                  aiortc.Request(R"({"op": "stats"})");
                  AiortcEvent s;
                  ASSERT_TRUE(aiortc.Wait("stats", &s));
                  EXPECT_GE(atol(s["inbound-rtp.packetsReceived"].c_str()), kToneFrames / 2);
                  EXPECT_GT(std::stod(s["energy"]), 1e6) << "aiortc decoded no tone";
                  HangUp();
              })
        .When([this] { return client.Find("MediaCloseComplete") >= 0; }, [this] { citrix->Stop(); })
        .When([this] { return service->citrixInstance == nullptr; }, [] {});
    ASSERT_TRUE(script.Run()) << "steps done: " << script.StepsDone();
    ExpectNoPasswordInReplies();
    aiortc.Request(R"({"op": "close"})");
    AiortcEvent closed;
    EXPECT_TRUE(aiortc.Wait("closed", &closed));
}

}  // namespace
