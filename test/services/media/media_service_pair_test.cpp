// Two media services with the transport's own media sessions, on 127.0.0.2 and 127.0.0.3, each
// with its simulated audio device and one audio session: the web client's channel requests set
// up a connection between them, each microphone's tone is heard at the other loudspeaker, and
// the websockets' end closes everything down to the services' shutdown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "media_io/media_io_settings.h"
#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/app_platform/app_service_args.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "services/media/app_client_media.h"
#include "test/audio/audioio/tone_measure.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "test/services/media/media_doubles.h"
#include "test/services/websocket/test_session.h"

namespace {

constexpr int kFrames = 60;

// The test's audio device with the program's media provider, and no video or sharing service.
class ProgramMediaParts : public TestParts {
public:
    ProgramMediaParts() { withVideo = withSharing = false; }
    IMediaProvider* CreateMediaProvider() override { return program.CreateMediaProvider(); }
    AppClientMediaParts program;
};

struct End {
    End(const char* address, const char* exclude, double tone) : address(address), tone(tone)
    {
        settings.SetExcludeInterfaces(exclude);
        start.appName = "medialib";
        start.appPassword = "secret";
        start.webserver = "webserver";
    }
    const char* address;
    double tone;  // the microphone's frequency
    MediaIoSettings settings;
    AppStartArgs start;
    ProgramMediaParts parts;
    TestPluginProvider plugins{&parts.log};
    AppClientMedia* service = nullptr;
    TestWebsocket* ws = nullptr;
    WebsocketRecord record;
    std::string allocated;  // the "channels" of the AllocChannelResult
    bool connected = false, phoneClosed = false, pluginClosed = false;
    std::vector<i16> heard;
};

class MediaServicePairTest : public LoopTest, public UTimer {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        setenv("SSL_CERT_FILE", "/dev/null", 1);
        setenv("SSL_CERT_DIR", "/nonexistent", 1);
        PlatformSetInterfaces({{"en0", "127.0.0.2"}, {"en1", "127.0.0.3"}});
    }
    void TearDown() override
    {
        tick.reset();
        for (End* e : {&a, &b}) delete e->service;
        PlatformUseRealInterfaces();
        LoopTest::TearDown();
    }
    void Open(End& e)
    {
        e.service = new AppClientMedia(mux, &e.plugins, AppClientMediaProviders{nullptr, &udp, &tcp, nullptr},
                                       &e.start, &e.settings, &e.parts);
        e.service->WebserverWebsocketListenResult(e.plugins.plugin, "/audio", nullptr, nullptr);
        ASSERT_NE(e.plugins.plugin->accepted, nullptr);
        e.ws = new TestWebsocket(mux, e.plugins.plugin->accepted, &e.record);
        e.plugins.plugin->accepted->WebsocketConnectComplete(e.ws);
        ASSERT_TRUE(LogIn(e.ws, &e.record));
        e.record.sent.clear();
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
            Connect(a, "controlled", "passive");
            Connect(b, "controlling", "active");
        }
        for (End* e : {&a, &b}) {
            FakeAudioPhone* phone = e->parts.phone;
            if (!e->phoneClosed && phone && !phone->calls.empty() && phone->calls.back() == "close") {
                e->phoneClosed = true;
                phone->user->CloseAudioPhoneComplete();
            }
            if (!e->pluginClosed && !e->parts.log.empty() && e->parts.log.back() == "plugin close") {
                e->pluginClosed = true;
                e->service->WebserverPluginClose(e->plugins.plugin, 0, true);
            }
        }
        if (frames < kFrames && a.connected && b.connected) Frame();
        if (frames == kFrames && !ending) {
            ending = true;
            for (End* e : {&a, &b}) e->ws->Close();
            mux->Shutdown();
        }
        // Frames come at their own pace, as the device's clock gives them.
        if (!(a.phoneClosed && b.phoneClosed && a.pluginClosed && b.pluginClosed)) tick->Start(frames ? 20 : 5);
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
                size_t at = f.data.find("\"channels\":");
                ASSERT_NE(at, std::string::npos);
                e.allocated = f.data.substr(at + 11, f.data.size() - at - 12);
            } else if (mt == "ConnectChannelResult") {
                EXPECT_EQ(JsonField(f.data, "state"), "connected") << e.address << " " << f.data;
                e.connected = true;
            }
        }
        e.record.sent.clear();
    }
    void Connect(End& e, const char* iceRole, const char* dtlsRole)
    {
        ASSERT_TRUE(e.ws->Deliver(std::string(R"({"mt":"ConnectChannel","channel":"c1","type":"RemoteRtp","remoteIceRole":")") +
                                  iceRole + R"(","remoteDtlsRole":")" + dtlsRole + R"(","channels":)" +
                                  Other(e).allocated + "}"));
    }

    UDPSocketProvider udp;
    TCPSocketProvider tcp;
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
