// Our media session against headless Chromium's RTCPeerConnection (Debian's chromium, driven by
// chromium_peer.py over chromedriver) on loopback: a PCMU call both ways over SRTP, and DTMF from
// the browser's insertDTMF reaching our DTMF callbacks, and a data channel over the browser's SCTP.
#include <set>

#include "test/interop/media/session/chromium_start.h"
#include "test/interop/media/session/media_aiortc_fixture.h"
#include "test/interop/media/turn/coturn_server.h"
#include "test/interop/python_lines.h"

namespace {

// One browser for the whole program, each call on its page loaded anew.
class MediaChromiumTest : public KeptPeerTest {
protected:
    // Chromium on 127.0.0.1 (its loopback host candidates), ready once its page is loaded.
    AiortcPeer* StartKept() override { return StartChromium(""); }
};

// We offer PCMU and Chromium answers with its fake microphone: its packets reach us and our
// tone reaches its receiver, both over SRTP.
TEST_F(MediaChromiumTest, AudioCallBothWays)
{
    AiortcCall c;
    c.sendTone = true;
    ASSERT_TRUE(Run(c, [&] { return user.rtp.size() >= 25 && sent >= 25 && Seen("state", "state", "connected"); }, 40))
        << Trace();
    AiortcEvent s = Stats();
    EXPECT_GE(Number(s, "inbound-rtp.packetsReceived"), 10) << Trace();
    EXPECT_EQ(remoteSetup, SDP_SETUP_ACTIVE);
    EXPECT_EQ(user.events[1], "connect null");
    for (const std::vector<byte>& p : user.rtp) EXPECT_EQ(p.size(), 160u);
}

// insertDTMF on Chromium's sender: every digit reaches our callbacks once as it begins and once
// as it ends, in order.
TEST_F(MediaChromiumTest, DtmfFromInsertDtmf)
{
    AiortcCall c;
    c.sendTone = true;
    bool asked = false;
    ASSERT_TRUE(Run(
        c,
        [&] {
            if (!connected || !Seen("state", "state", "connected")) return false;
            if (!asked) peer->Request(R"({"op": "dtmf", "tones": "19*#A0", "duration": 100, "gap": 70})");
            asked = true;
            return user.dtmfEnds.size() >= 6;
        },
        40))
        << Trace();
    EXPECT_EQ(user.dtmfStarts, "19*#A0");
    EXPECT_EQ(user.dtmfEnds, "19*#A0");
}

// A data channel over Chromium's SCTP with our sharing session: we offer, Chromium answers,
// starts the association and opens the channel; our messages come back from the page's echo,
// and the page's string and binary messages reach us.
TEST_F(MediaChromiumTest, DataChannelOpenedByChromium)
{
    AiortcCall c;
    c.type = MediaType::AppSharing;
    firstRequest = R"({"op": "channel", "label": "chat"})";
    std::vector<std::string> ours = {"small", std::string(3000, 'b')};
    ours[1][0] = '\x00';
    ours[1][2999] = '\xff';
    bool sentAll = false;
    onConnected = [&] {
        for (unsigned i = 0; i < ours.size(); i++) media->SctpSend((const byte*)ours[i].data(), (int)ours[i].size(), i);
    };
    ASSERT_TRUE(Run(
        c,
        [&] {
            if (!connected || !Seen("open", "label", "chat")) return false;
            if (!sentAll) {
                peer->Request(R"({"op": "send", "label": "chat", "text": "text from chromium"})");
                peer->Request(R"({"op": "send", "label": "chat", "hex": "00ff10"})");
            }
            sentAll = true;
            return user.sctp.size() >= 4 && user.acks.size() >= 2;
        },
        40))
        << Trace();
    std::multiset<std::string> got(user.sctp.begin(), user.sctp.end());
    std::multiset<std::string> expected(ours.begin(), ours.end());
    expected.insert("text from chromium");
    expected.insert(std::string("\x00\xff\x10", 3));
    EXPECT_EQ(got, expected);
    int echoedFromUs = 0;
    for (AiortcEvent& e : peer->seen)
        if (e["ev"] == "message" && e.count("hex") && BytesOf(e["hex"]) == ours[1]) echoedFromUs++;
    EXPECT_EQ(echoedFromUs, 1);
}

// We offer a data section and Chromium answers without a channel of its own; both ends start
// the association, their INITs cross, and whichever tag wins, no channel comes from the page:
// ours opens (with the empty label), on an odd stream since Chromium answers as the DTLS client,
// and the call reports connected.
TEST_F(MediaChromiumTest, DataChannelOpenedByUs)
{
    AiortcCall c;
    c.type = MediaType::AppSharing;
    const std::string ours = "from us";
    onConnected = [&] { media->SctpSend((const byte*)ours.data(), (int)ours.size(), 0); };
    ASSERT_TRUE(Run(c, [&] { return connected && Seen("open", "label", "") && !user.sctp.empty(); }, 40)) << Trace();
    EXPECT_EQ(remoteSetup, SDP_SETUP_ACTIVE);
    int opened = 0;
    for (AiortcEvent& e : peer->seen)
        if (e["ev"] == "open") {
            opened++;
            EXPECT_EQ(Number(e, "id") % 2, 1) << "stream " << e["id"];
        }
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(user.sctp, std::vector<std::string>{ours});
}

// Chromium offers a data channel and we answer as the DTLS client: both ends start the
// association (their INITs cross, or Chromium's comes before our start) and the page's channel
// carries our message and its echo. The page's channel stays the only one: our end does not open
// a second beside it, whichever tag wins a crossing.
TEST_F(MediaChromiumTest, DataChannelOfferedByChromium)
{
    AiortcCall c;
    c.type = MediaType::AppSharing;
    c.weOffer = false;
    c.offerRequest = R"({"op": "offer", "channel": "chat"})";
    c.ourAnswerSetup = SDP_SETUP_ACTIVE;
    const std::string ours = "from us";
    bool asked = false;
    onConnected = [&] { media->SctpSend((const byte*)ours.data(), (int)ours.size(), 0); };
    ASSERT_TRUE(Run(
        c,
        [&] {
            if (!connected || !Seen("open", "label", "chat")) return false;
            if (!asked) peer->Request(R"({"op": "send", "label": "chat", "text": "from chromium"})");
            asked = true;
            return user.sctp.size() >= 2;
        },
        40))
        << Trace();
    std::multiset<std::string> got(user.sctp.begin(), user.sctp.end());
    EXPECT_EQ(got, (std::multiset<std::string>{ours, "from chromium"})) << Trace();
    EXPECT_FALSE(Seen("open", "label", "")) << Trace();
}

// A relayed call: our session may use only its relayed candidate at coturn (over UDP), and
// the PCMU packets go both ways through the relay.
TEST_F(MediaChromiumTest, RelayOnlyCall)
{
    coturn_test::Coturn server("turnpassword", {});
    ASSERT_TRUE(server.ready);
    AiortcCall c;
    c.sendTone = true;
    c.turnServers = "127.0.0.1:" + std::to_string(server.port);
    c.turnUser = coturn_test::kUser;
    c.turnPassword = "turnpassword";
    c.turnOnly = true;
    ASSERT_TRUE(Run(c, [&] { return user.rtp.size() >= 25 && sent >= 25 && Seen("state", "state", "connected"); }, 40))
        << Trace();
    EXPECT_GE(Number(Stats(), "inbound-rtp.packetsReceived"), 10) << Trace();
    EXPECT_EQ(localSdp.find(" typ host"), std::string::npos) << localSdp;
    EXPECT_NE(localSdp.find(" typ relay"), std::string::npos) << localSdp;
}

}  // namespace
