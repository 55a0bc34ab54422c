// The media service's audio connection with aiortc as the web client's far end: the
// "AllocChannelResult" becomes an SDP offer, aiortc's answer becomes the "ConnectChannel", and
// then aiortc's tone is heard at our loudspeaker while aiortc receives our microphone's RTP.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "media/media_names.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/text/str_dup.h"
#include "services/media/media_message.h"
#include "test/audio/audioio/tone_measure.h"
#include "test/interop/media/sdp/sdp_media_config.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "test/services/media/channel_messages.h"
#include "test/services/media/loopback_services_fixture.h"

namespace {

constexpr int kFrames = 100;

// Our service on 127.0.0.2, aiortc on 127.0.0.3.
class MediaServiceAiortcTest : public LoopbackServicesTest, public UTimer {
protected:
    void TearDown() override
    {
        tick.reset();
        giveUp.reset();
        delete ours.service;
        LoopbackServicesTest::TearDown();
    }

    void TimerOnTimeout(ITimer*) override
    {
        peer.Poll();
        for (const auto& f : record.sent) {
            std::string mt = JsonField(f.data, "mt");
            if (mt == "AllocChannelResult") Offer(f.data);
            // A failed connection is reported only as a media error: the test ends there.
            if (mt == "MediaError") {
                failure = f.data;
                failed = true;
            }
            if (mt == "ConnectChannelResult") {
                EXPECT_EQ(JsonField(f.data, "state"), "connected") << f.data;
                connected = true;
            }
        }
        record.sent.clear();
        for (; seenRead < peer.seen.size(); seenRead++) {
            AiortcEvent& e = peer.seen[seenRead];
            if (e["ev"] == "sdp") Answer(e["sdp"]);
            if (e["ev"] == "error") ADD_FAILURE() << e["what"];
            if (e["ev"] == "stats") stats = e;
        }
        bool closed = ours.AnswerShutdown();
        if (connected && frames < kFrames) Frame();
        if (frames == kFrames && !statsAsked) {
            statsAsked = true;
            peer.Request(R"({"op": "stats"})");
        }
        if ((!stats.empty() || failed) && !ending) {
            ending = true;
            ws->Close();
            mux->Shutdown();
        }
        if (!closed) tick->Start(connected ? 20 : 5);
    }
    void Offer(const std::string& allocated)
    {
        MediaConfig* local = ReadAllocated(allocated);
        ASSERT_NE(local, nullptr);
        peer.Request(R"({"op": "offered", "sdp": )" + AiortcPeer::Quote(MediaConfigToSdp(*local, SDP_SETUP_ACTPASS)) + "}");
        local->Destroy();
        delete local;
    }
    void Answer(const std::string& sdp)
    {
        int setup = -1;
        MediaConfig* remote = SdpToMediaConfig(sdp, &setup);
        ASSERT_NE(remote, nullptr);
        std::string request = ConnectRequest(*remote, setup);
        remote->Destroy();
        delete remote;
        ASSERT_TRUE(ws->Deliver(request));
        // Generous for a loaded machine: our DTLS alone retransmits for about 20 s.
        GiveUpAfter(45, "no ConnectChannelResult within 45 s of aiortc's answer: ICE or DTLS with aiortc did not complete");
    }
    // Ends the test as failed with why, unless it has connected by then.
    void GiveUpAfter(unsigned seconds, const std::string& why)
    {
        giveUp = std::make_unique<FnTimer>(mux, [this, why](FnTimer*) {
            if (connected || failed) return;
            failure = why;
            failed = true;
        });
        giveUp->Start(seconds * 1000);
    }
    void Frame()
    {
        FakeAudioPhone* phone = ours.parts.phone;
        for (int i = 0; i < 320; i++)
            phone->input[i] = (i16)(8000 * std::sin(2 * M_PI * 600 * (frames * 320 + i) / 16000.0));
        phone->Frame();
        heard.insert(heard.end(), phone->output, phone->output + 320);
        frames++;
    }

    LoopbackService<> ours{"127.0.0.2", "127.0.0.3,127.0.0.1"};
    TestWebsocket* ws = nullptr;
    WebsocketRecord record;
    AiortcPeer peer{"127.0.0.3"};
    size_t seenRead = 0;
    AiortcEvent stats;
    std::string failure;
    std::unique_ptr<ITimer> tick;
    std::unique_ptr<FnTimer> giveUp;
    bool connected = false, failed = false, statsAsked = false, ending = false;
    int frames = 0;
    std::vector<i16> heard;
};

TEST_F(MediaServiceAiortcTest, ToneBothWaysWithAiortc)
{
    Start(ours);
    ASSERT_NO_FATAL_FAILURE(Login(ours, "/audio", ws, record));
    ASSERT_TRUE(ws->Deliver(R"({"mt":"AllocChannel","channel":"c1","type":"RemoteRtp"})"));
    tick = std::make_unique<ITimer>(mux, this);
    tick->Start(5);
    // Python's import of aiortc alone may take a quarter of a minute on a loaded machine.
    GiveUpAfter(60, "aiortc's answer did not arrive within 60 s");
    {
        Watchdog watchdog(mux, 150);
        mux->Run();
    }
    EXPECT_TRUE(record.closed);
    EXPECT_EQ(ours.service->AudioIo(), nullptr);
    ASSERT_FALSE(failed) << failure;
    ASSERT_EQ(frames, kFrames);
    // aiortc's 1 kHz tone over the last half second, and our RTP at aiortc.
    EXPECT_GT(ToneAmplitude(heard.data(), heard.size() - 8000, heard.size(), 1000), 1000);
    EXPECT_GT(atoi(stats["inbound-rtp.packetsReceived"].c_str()), kFrames / 2);
}

}  // namespace
