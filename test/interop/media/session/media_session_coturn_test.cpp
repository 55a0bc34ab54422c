// A session on 127.0.0.2 whose TURN server, coturn on 127.0.0.1 under the name "turn.test"
// (answered by a resolver double), refuses its password: the channel keeps the failure as its
// TURN outcome, and when no path to the peer is found the session reports that failure instead
// of the plain ICE error, and marks the server's address unsuitable for that name and port
// through its resolver.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/session/media_provider.h"
#include "platform/interfaces/interfaces_testing.h"
#include "platform/log/platform_log.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "sdk/common/text/str_dup.h"
#include "test/interop/media/turn/coturn_server.h"
#include "test/media/session/media_user.h"
#include "test/sdk/common/dns/dns_test_util.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

using namespace coturn_test;

// A peer that never answers: its one candidate is a port nobody listens on.
MediaConfig* SilentPeer()
{
    MediaConfig* r = new MediaConfig();
    r->remoteDtmfPt = 101;
    Codec* codec = new Codec();
    codec->coder = 2;
    r->codecs.push_back(codec);
    r->ice = new MediaIceConfig();
    r->ice->usr = str_dup("peer");
    r->ice->pwd = str_dup("peerPasswordOf22Chars!");
    r->ice->rtcpMux = 1;
    IceCandidate* c = new IceCandidate();
    c->addr = str_dup("127.0.0.3");
    c->rtp = c->rtcp = 9;
    c->rtp_prio = c->rtcp_prio = 2130706431;
    c->foundation = str_dup("1");
    r->ice->candidates.push_back(c);
    r->ice->count = 1;
    return r;
}

TEST(MediaSessionCoturn, RefusedTurnServerIsReportedAndMarkedUnsuitable)
{
    Coturn server("turnpassword", {});
    ASSERT_TRUE(server.ready);
    FakeDnsBackend backend;
    backend.SetHost("turn.test", {"127.0.0.1"});
    PlatformSetInterfaces({{"en0", "127.0.0.2"}});
    std::string turn = "turn.test:" + std::to_string(server.port);

    u64 firstLogId = PlatformLogNextId();
    IoMux* mux = IoMux::Create(false, 0, false);
    UDPSocketProvider udp;
    RecordingMediaUser user;
    user.audio = {2};
    std::unique_ptr<IMediaProvider> provider(CreateMediaProvider());
    IMedia* media = provider->CreateMedia(mux, &user, nullptr, ToInt(MediaType::Audio));
    user.onEvent = [&](IMedia* m, const std::string& e) {
        if (e == "init") m->Connect(SilentPeer(), 0, 0);
        if (e.rfind("connect", 0) == 0) m->Close();
        if (e == "close") mux->Shutdown();
    };
    media->Initialize(&udp, nullptr, nullptr, 48000, 48999, nullptr, turn.c_str(), kUser, "not the password",
                      ToInt(MediaType::Audio), false, false, false, false, 0, 0, nullptr, false, nullptr, true, nullptr, nullptr,
                      nullptr, nullptr, false, false, nullptr, nullptr, nullptr);
    {
        Watchdog watchdog(mux, 40);
        mux->Run();
    }
    delete media;
    delete mux;

    ASSERT_EQ(user.events.size(), 4u);
    EXPECT_EQ(user.events[0], "init");
    char code[32];
    snprintf(code, sizeof(code), "error 0x%x ", (unsigned)(MEDIA_ERROR_TURN | 0x401));
    EXPECT_EQ(user.events[1].rfind(code, 0), 0u) << user.events[1];
    EXPECT_EQ(user.events[2], "connect IceFailed");
    EXPECT_EQ(user.events[3], "close");
    for (IceCandidate* c = user.locals[0]->ice->candidates.first; c; c = c->next)
        EXPECT_NE(c->type, ICE_CANDIDATE_RELAY);

    // The server's address was marked unsuitable for the name and the TURN port.
    std::string mark = "Dns::UnsuitableAddress hostName:turn.test addr:127.0.0.1 service:" + std::to_string(server.port);
    bool marked = false;
    for (const PlatformLogMessage& m : PlatformLogRead(firstLogId)) marked |= m.text.find(mark) != std::string::npos;
    EXPECT_TRUE(marked) << mark;
    PlatformUseRealInterfaces();
}

} // namespace
