// Relay-only calls between our media session and aiortc: our session may use only its relayed
// candidate, reached at coturn over UDP, over TCP, and over TCP through tinyproxy (whose first
// answer is a 407, answered with Basic credentials); the PCMU tone goes both ways through the
// relay.
#include <sstream>

#include "test/interop/media/session/media_aiortc_fixture.h"
#include "test/interop/media/session/tinyproxy_peer.h"

namespace {

using namespace coturn_test;

const char* const kPassword = "turnpassword";

TEST_F(MediaAiortcTest, RelayOnlyCalls)
{
    struct Case {
        const char* what;
        const char* query;
        bool proxy;
    } cases[] = {
        {"UDP", "", false},
        {"TCP", "?transport=tcp", false},
        {"TCP through tinyproxy", "?transport=tcp", true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        Coturn server(kPassword, {});
        ASSERT_TRUE(server.ready);
        std::unique_ptr<TinyProxy> proxy;
        if (t.proxy) proxy = std::make_unique<TinyProxy>(server.port, "proxyuser", "proxypassword");
        ASSERT_TRUE(!proxy || proxy->up);
        AiortcCall c;
        c.offerRequest = R"({"op": "offer", "audio": true})";
        c.sendTone = true;
        c.turnServers = "127.0.0.1:" + std::to_string(server.port) + t.query;
        c.turnUser = kUser;
        c.turnPassword = kPassword;
        c.turnOnly = true;
        ASSERT_TRUE(Run(c, [&] { return user.rtp.size() >= 10 && Seen("state", "state", "connected") && ToneHeard(); }))
            << Trace();
        AiortcEvent s = Stats();
        EXPECT_GE(Number(s, "inbound-rtp.packetsReceived"), 5);
        EXPECT_GT(std::stod(s["energy"]), 1e6) << "aiortc decoded no tone";
        // aiortc can reach us only at our relayed candidate.
        std::istringstream sdp(localSdp);
        int candidates = 0;
        for (std::string line; std::getline(sdp, line);) {
            if (line.rfind("a=candidate:", 0)) continue;
            candidates++;
            EXPECT_NE(line.find(" typ relay"), std::string::npos) << line;
        }
        EXPECT_GE(candidates, 1);
        // The 407, the request with credentials, the RTCP client's connection.
        if (proxy) {
            EXPECT_EQ(proxy->Connects(), 3);
        }
        NextCall();
    }
}

} // namespace
