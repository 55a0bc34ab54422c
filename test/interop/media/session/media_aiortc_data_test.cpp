// Our media session against aiortc (python3-aiortc's RTCPeerConnection) over loopback: data
// channels opened by either side with ordered and unordered messages, strings and binary, and
// the path without a fingerprint.
#include <algorithm>
#include <set>

#include "test/interop/media/session/media_aiortc_fixture.h"
#include "test/interop/python_lines.h"

namespace {

// One aiortc script for the whole program, each call on a fresh connection of it.
class MediaAiortcDataTest : public KeptPeerTest {
protected:
    AiortcPeer* StartKept() override { return new AiortcPeer(peerAddress, true); }
};

// Data channels opened by us and by aiortc (ordered and unordered, with either side as the DTLS
// server): our binary messages come back from aiortc's echo, and aiortc's strings and binary
// messages reach us. aiortc starts the association when it controls ICE and waits for the INIT
// otherwise; the end that started it opens the channel, so we open when we offered.
TEST_F(MediaAiortcDataTest, DataChannelsOpenedByEitherSide)
{
    struct Case {
        const char* what;
        bool weOffer;
        const char* offerRequest;
        int ourAnswerSetup;
        const char* label;
        const char* ordered;
    } cases[] = {
        {"we open", true, "", 0, "", "false"},
        {"aiortc opens ordered, we are the DTLS client", false, R"({"op": "offer", "channel": "chat"})",
         SDP_SETUP_ACTIVE, "chat", "true"},
        {"aiortc opens unordered, we serve", false, R"({"op": "offer", "channel": "chat", "ordered": false})",
         SDP_SETUP_PASSIVE, "chat", "false"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        AiortcCall c;
        c.type = MediaType::AppSharing;
        c.weOffer = t.weOffer;
        c.offerRequest = t.offerRequest;
        c.ourAnswerSetup = t.ourAnswerSetup;
        std::vector<std::string> ours = {"small", std::string(1500, 'm'), std::string(3000, 'b')};
        ours[2][0] = '\x00';
        ours[2][2999] = '\xff';
        bool sentAll = false;
        onConnected = [&] {
            for (unsigned i = 0; i < ours.size(); i++) media->SctpSend((const byte*)ours[i].data(), (int)ours[i].size(), i);
        };
        auto opened = [&] { return Seen("open", "label", t.label); };
        ASSERT_TRUE(Run(c, [&] {
            if (!connected || !opened()) return false;
            if (!sentAll) {
                sentAll = true;
                std::string label = AiortcPeer::Quote(t.label);
                peer->Request(R"({"op": "send", "label": )" + label + R"(, "text": "text from aiortc"})");
                peer->Request(R"({"op": "send", "label": )" + label + R"(, "hex": "00ff10"})");
            }
            return user.sctp.size() >= 5 && user.acks.size() >= 3;
        })) << Trace();
        for (AiortcEvent& e : peer->seen)
            if (e["ev"] == "open") {
                EXPECT_EQ(e["ordered"], t.ordered);
                // Our channel's stream follows our DTLS role: the client's even, the server's odd.
                if (t.weOffer) {
                    EXPECT_EQ(Number(e, "id") % 2, remoteSetup == SDP_SETUP_ACTIVE ? 1 : 0);
                }
            }
        std::multiset<std::string> got(user.sctp.begin(), user.sctp.end());
        std::multiset<std::string> expected(ours.begin(), ours.end());
        expected.insert("text from aiortc");
        expected.insert(std::string("\x00\xff\x10", 3));
        EXPECT_EQ(got, expected);
        std::vector<unsigned> acks = user.acks;
        std::sort(acks.begin(), acks.end());
        EXPECT_EQ(acks, (std::vector<unsigned>{0, 1, 2}));
        int echoedFromUs = 0;
        for (AiortcEvent& e : peer->seen)
            if (e["ev"] == "message" && e.count("hex") && BytesOf(e["hex"]) == ours[2]) echoedFromUs++;
        EXPECT_EQ(echoedFromUs, 1);
        NextCall();
    }
}

// aiortc offers a data section without a channel of its own and, controlling ICE, starts the
// association: no channel would come from either end unless ours does. Once none comes from
// aiortc we open ours, on a stream of our DTLS role's parity, and the call reports connected.
TEST_F(MediaAiortcDataTest, DataSectionWithoutChannelsGetsOurs)
{
    struct Case {
        const char* what;
        int ourAnswerSetup;
        long parity;
    } cases[] = {
        {"we are the DTLS client", SDP_SETUP_ACTIVE, 0},
        {"we are the DTLS server", SDP_SETUP_PASSIVE, 1},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        AiortcCall c;
        c.type = MediaType::AppSharing;
        c.weOffer = false;
        c.offerRequest = R"({"op": "offer", "data": true})";
        c.ourAnswerSetup = t.ourAnswerSetup;
        const std::string ours = "from us";
        onConnected = [&] { media->SctpSend((const byte*)ours.data(), (int)ours.size(), 0); };
        ASSERT_TRUE(Run(c, [&] { return connected && Seen("open", "label", "") && !user.sctp.empty(); })) << Trace();
        int opened = 0;
        for (AiortcEvent& e : peer->seen)
            if (e["ev"] == "open") {
                opened++;
                EXPECT_EQ(Number(e, "id") % 2, t.parity) << "stream " << e["id"];
            }
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(user.sctp, std::vector<std::string>{ours});
        NextCall();
    }
}

// aiortc gives no fingerprint: our session connects without DTLS, says so with the no-encryption
// event and sends plain RTP, which aiortc (insisting on DTLS) never takes. aiortc itself cannot
// run without fingerprints: it refuses to start DTLS without the peer's.
TEST_F(MediaAiortcDataTest, WithoutFingerprintNoEncryption)
{
    AiortcCall c;
    c.weOffer = true;
    c.withoutRemoteFingerprint = true;
    c.sendTone = true;
    ASSERT_TRUE(Run(c, [&] { return sent >= 25; })) << Trace();
    EXPECT_EQ(user.events[1], "connect null");
    EXPECT_NE(std::find(user.events.begin(), user.events.end(), "no encryption"), user.events.end());
    EXPECT_FALSE(Seen("state", "state", "connected"));
    EXPECT_EQ(Number(Stats(), "inbound-rtp.packetsReceived"), -1) << "aiortc took plain RTP";
}

}  // namespace
