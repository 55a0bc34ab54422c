// How one session turns the outcomes of its channels into one connect result, with channels on
// 127.0.0.2 and 127.0.0.3 and remote records that decide at once (no peer answers): a missing
// record, no codec, the primary channel found by the route probe towards the host PBX and
// connected without ICE, and a multicast record that connects one channel only. Multicast here
// names a loopback address, so that nothing leaves the machine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/session/media_provider.h"
#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "sdk/common/text/str_dup.h"
#include "test/media/session/media_user.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "test/sdk/common/loop/no_result_inside_call.h"

namespace {

MediaConfig* Remote(int type, int coder, const char* addr, u16 port, const char* mcAddr, u16 mcPort, bool ice)
{
    MediaConfig* r = new MediaConfig();
    if (ice) {
        // A peer that never answers: its one candidate is a port nobody listens on.
        r->ice = new MediaIceConfig();
        r->ice->usr = str_dup("peer");
        r->ice->pwd = str_dup("peerPasswordOf22Chars!");
        r->ice->fingerprint = str_dup("00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF");
        r->ice->rtcpMux = 1;
        IceCandidate* c = new IceCandidate();
        c->addr = str_dup("127.0.0.3");
        c->rtp = 9;
        c->rtcp = 9;
        c->rtp_prio = c->rtcp_prio = 2130706431;
        c->type = ICE_CANDIDATE_HOST;
        c->foundation = str_dup("1");
        r->ice->candidates.push_back(c);
        r->ice->count = 1;
    }
    r->type = type;
    r->remoteDtmfPt = 101;
    r->mcAddr = str_dup(mcAddr);
    r->mcPort = mcPort;
    if (coder) {
        Codec* c = new Codec();
        c->coder = coder;
        c->addr = str_dup(addr);
        c->port = port;
        r->codecs.push_back(c);
    }
    return r;
}

struct ConnectCase {
    const char* name;
    int mediaType;
    const char* hostPbx;
    bool remote;
    int coder;
    const char* mcAddr;
    bool ice;
    const char* localAddr; // the representative address of the local description
    std::vector<std::string> events;
};

class MediaSessionConnectTest : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        PlatformSetInterfaces({{"en0", "127.0.0.2"}, {"en1", "127.0.0.3"}});
    }
    void TearDown() override
    {
        PlatformUseRealInterfaces();
        LoopTest::TearDown();
    }

    void Run(const ConnectCase& c)
    {
        SCOPED_TRACE(c.name);
        RecordingMediaUser user;
        user.audio = {2};
        user.video = {129};
        std::unique_ptr<IMediaProvider> provider(CreateMediaProvider());
        IMedia* media = provider->CreateMedia(mux, &user, nullptr, c.mediaType);
        NoResultInsideCall calls;
        user.onEvent = [&](IMedia* m, const std::string& e) {
            calls.Result(e);
            if (e == "init") {
                EXPECT_STREQ(user.locals[0]->addr, c.localAddr);
                calls.Call([&] {
                    m->Connect(c.remote ? Remote(c.mediaType, c.coder, "127.0.0.3", 5004, c.mcAddr, c.mcAddr ? 5006 : 0,
                                                 c.ice)
                                        : nullptr,
                               0, 0);
                });
            }
            // Closed from inside the result, as a user may; a multicast session a while later,
            // so that a result of a second channel would be seen.
            if (e.rfind("connect", 0) == 0 && !c.mcAddr) calls.Call([m] { m->Close(); });
            if (e.rfind("connect", 0) == 0 && c.mcAddr && !closer) {
                closer.reset(new FnTimer(mux, [m](FnTimer*) { m->Close(); }));
                closer->Start(300);
            }
            if (e == "close") mux->Shutdown();
        };
        calls.Call([&] {
            media->Initialize(&udp, nullptr, nullptr, 46000, 46999, nullptr, nullptr, nullptr, nullptr, c.mediaType,
                              false, false, false, false, 0, 0, c.hostPbx, false, nullptr, true, nullptr, nullptr,
                              nullptr, nullptr, false, false, nullptr, nullptr, nullptr);
        });
        Watchdog watchdog(mux, 30);
        mux->Run();
        ExpectLoopIdle();
        EXPECT_EQ(user.events, c.events);
        EXPECT_TRUE(calls.NoneInside());
        closer.reset();
        delete media;
    }

    UDPSocketProvider udp;
    std::unique_ptr<FnTimer> closer;
};

TEST_F(MediaSessionConnectTest, NoRemoteRecord)
{
    Run({"no record", 0, nullptr, false, 0, nullptr, false, "127.0.0.2", {"init", "connect NoRemoteConfig", "close"}});
}

TEST_F(MediaSessionConnectTest, NoCodec)
{
    Run({"no codec",
         0,
         nullptr,
         true,
         0,
         nullptr,
         false,
         "127.0.0.2",
         {"init", "error 0x5000b No Media Codec found", "error 0x5000b No Media Codec found", "connect NoCoder", "close"}});
}

// The route towards 127.0.0.3 leaves from 127.0.0.1, which serves video: that channel is primary,
// represents the session and connects to the codec's address without ICE; the others report
// NotReachable after it, which the session does not pass on.
TEST_F(MediaSessionConnectTest, PrimaryChannelWithoutIce)
{
    Run({"primary", 1, "127.0.0.3", true, 129, nullptr, false, "127.0.0.1", {"init", "connect null", "close"}});
}

// A multicast record connects the first IPv4 channel only, whose result is reported.
TEST_F(MediaSessionConnectTest, MulticastConnectsOneChannel)
{
    Run({"multicast", 0, nullptr, true, 2, "127.0.0.4", false, "127.0.0.2", {"init", "connect null", "close"}});
}

// No channel finds a path (the agents give up after 10 s of checks): one error and one
// IceFailed for the session.
TEST_F(MediaSessionConnectTest, IceFailsOnEveryChannel)
{
    Run({"ice failed",
         0,
         nullptr,
         true,
         2,
         nullptr,
         true,
         "127.0.0.2",
         {"init", "error 0x50008 ICE: No network connection between endpoints", "connect IceFailed", "close"}});
}

// Closed while its channels gather: the session answers with MediaCloseComplete only, once
// every channel has closed.
TEST_F(MediaSessionConnectTest, CloseWhileGathering)
{
    RecordingMediaUser user;
    std::unique_ptr<IMediaProvider> provider(CreateMediaProvider());
    IMedia* media = provider->CreateMedia(mux, &user, nullptr, ToInt(MediaType::Audio));
    user.onEvent = [&](IMedia*, const std::string& e) {
        if (e == "close") mux->Shutdown();
    };
    media->Initialize(&udp, nullptr, nullptr, 46000, 46999, nullptr, nullptr, nullptr, nullptr, ToInt(MediaType::Audio), false,
                      false, false, false, 0, 0, nullptr, false, nullptr, true, nullptr, nullptr, nullptr, nullptr, false,
                      false, nullptr, nullptr, nullptr);
    media->Close();
    Watchdog watchdog(mux, 30);
    mux->Run();
    ExpectLoopIdle();
    EXPECT_EQ(user.events, std::vector<std::string>{"close"});
    delete media;
}

}  // namespace
