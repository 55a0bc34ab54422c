// Two media services with the transport's own media sessions, on 127.0.0.2 and 127.0.0.3, each
// with its simulated audio device and one audio session: the web client's channel requests set
// up a connection between them, each microphone's tone is heard at the other loudspeaker, and
// the websockets' end closes everything down to the services' shutdown.
#include <cmath>
#include <memory>
#include <string>

#include "sdk/common/loop/timer.h"
#include "test/audio/audioio/tone_measure.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "test/services/media/loopback_services_fixture.h"

namespace {

constexpr int kFrames = 60;

struct End : LoopbackService<> {
    End(const char* address, const char* exclude, double tone) : LoopbackService(address, exclude), tone(tone) {}
    double tone;  // the microphone's frequency
    TestWebsocket* ws = nullptr;
    WebsocketRecord record;
    std::string allocated;  // the "channels" of the AllocChannelResult
    bool connected = false;
    std::vector<i16> heard;
};

class MediaServicePairTest : public LoopbackServicesTest, public UTimer {
protected:
    void TearDown() override
    {
        tick.reset();
        for (End* e : {&a, &b}) delete e->service;
        LoopbackServicesTest::TearDown();
    }
    void Open(End& e)
    {
        Start(e);
        Login(e, "/audio", e.ws, e.record);
    }
    End& Other(End& e) { return &e == &a ? b : a; }

    // On every tick: the web client's side of both ends, and once connected one frame period on
    // both devices until enough was heard; then the end.
    void TimerOnTimeout(ITimer*) override
    {
        for (End* e : {&a, &b}) Read(*e);
        if (!connectSent && !a.allocated.empty() && !b.allocated.empty()) {
            connectSent = true;
            // a controls ICE and is the DTLS client.
            EXPECT_TRUE(a.ws->Deliver(ConnectServicesRequest("c1", false, b.allocated)));
            EXPECT_TRUE(b.ws->Deliver(ConnectServicesRequest("c1", true, a.allocated)));
        }
        bool closed = true;
        for (End* e : {&a, &b}) closed &= e->AnswerShutdown();
        if (frames < kFrames && a.connected && b.connected) Frame();
        if (frames == kFrames && !ending) {
            ending = true;
            for (End* e : {&a, &b}) e->ws->Close();
            mux->Shutdown();
        }
        // Frames come at their own pace, as the device's clock gives them.
        if (!closed) tick->Start(frames ? 20 : 5);
    }
    void Frame()
    {
        for (End* e : {&a, &b}) {
            FakeAudioPhone* phone = e->parts.phone;
            for (int i = 0; i < 320; i++)
                phone->input[i] = (i16)(8000 * std::sin(2 * M_PI * e->tone * (frames * 320 + i) / 16000.0));
            phone->Frame();
            e->heard.insert(e->heard.end(), phone->output, phone->output + 320);
        }
        frames++;
    }
    void Read(End& e)
    {
        for (const auto& f : e.record.sent) {
            std::string mt = JsonField(f.data, "mt");
            if (mt == "AllocChannelResult") {
                e.allocated = AllocatedChannels(f.data);
                ASSERT_NE(e.allocated, "") << f.data;
            } else if (mt == "ConnectChannelResult") {
                EXPECT_EQ(JsonField(f.data, "state"), "connected") << e.address << " " << f.data;
                e.connected = true;
            }
        }
        e.record.sent.clear();
    }

    End a{"127.0.0.2", "127.0.0.3,127.0.0.1", 1000};
    End b{"127.0.0.3", "127.0.0.2,127.0.0.1", 600};
    std::unique_ptr<ITimer> tick;
    bool connectSent = false, ending = false;
    int frames = 0;
};

TEST_F(MediaServicePairTest, ToneBothWaysBetweenTwoServices)
{
    Open(a);
    Open(b);
    for (End* e : {&a, &b}) ASSERT_TRUE(e->ws->Deliver(R"({"mt":"AllocChannel","channel":"c1","type":"RemoteRtp"})"));
    tick = std::make_unique<ITimer>(mux, this);
    tick->Start(5);
    {
        Watchdog watchdog(mux, 30);
        mux->Run();
    }
    ASSERT_EQ(frames, kFrames);
    for (End* e : {&a, &b}) {
        SCOPED_TRACE(e->address);
        EXPECT_TRUE(e->record.closed);
        EXPECT_EQ(e->service->AudioIo(), nullptr);  // the shutdown completed
        // The last 20 frames: the other end's tone, not this one's.
        const std::vector<i16>& h = e->heard;
        double theirs = ToneAmplitude(h.data(), h.size() - 6400, h.size(), Other(*e).tone);
        double ours = ToneAmplitude(h.data(), h.size() - 6400, h.size(), e->tone);
        EXPECT_GT(theirs, 2000);
        EXPECT_LT(ours, theirs / 100);
    }
}

}  // namespace
