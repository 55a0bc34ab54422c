// Our media session against aiortc (python3-aiortc's RTCPeerConnection) over loopback with
// audio: the DTLS role matrix with a PCMU tone both ways over SRTP, and aiortc's getStats
// against what we sent, received and reported.
#include <algorithm>

#include "test/interop/media/session/media_aiortc_fixture.h"

namespace {

const char* const kAudioOffer = R"({"op": "offer", "audio": true})";

// One aiortc script for the whole program, each call on a fresh connection of it.
class MediaAiortcAudioTest : public KeptPeerTest {
protected:
    AiortcPeer* StartKept() override { return new AiortcPeer(peerAddress, true); }
};

// Each way of agreeing on the DTLS roles works: our session is the server when aiortc is active
// (or when it controls ICE and the role was left open) and the client otherwise, and the tone
// goes both ways over SRTP.
TEST_F(MediaAiortcAudioTest, DtlsRoleMatrix)
{
    struct Case {
        const char* what;
        bool weOffer;
        int ourAnswerSetup;
        int connectDtlsRole;
    } cases[] = {
        {"we offer, aiortc active: we serve", true, 0, -1},
        {"we offer, role left open, we control ICE: we serve", true, 0, 3},
        {"aiortc offers, we answer active: we are the client", false, SDP_SETUP_ACTIVE, -1},
        {"aiortc offers, we answer passive: we serve", false, SDP_SETUP_PASSIVE, -1},
        {"aiortc offers and controls ICE, role left open: we are the client", false, SDP_SETUP_ACTIVE, 3},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        AiortcCall c;
        c.weOffer = t.weOffer;
        c.ourAnswerSetup = t.ourAnswerSetup;
        c.connectDtlsRole = t.connectDtlsRole;
        c.offerRequest = kAudioOffer;
        c.sendTone = true;
        ASSERT_TRUE(Run(c, [&] { return user.rtp.size() >= 10 && Seen("state", "state", "connected") && ToneHeard(); }))
            << Trace();
        AiortcEvent s = Stats();
        EXPECT_GE(Number(s, "inbound-rtp.packetsReceived"), 5);
        EXPECT_GT(std::stod(s["energy"]), 1e6) << "aiortc decoded no tone";
        EXPECT_EQ(remoteSetup, t.weOffer ? SDP_SETUP_ACTIVE : SDP_SETUP_ACTPASS);
        EXPECT_EQ(user.events.front(), "init");
        EXPECT_EQ(user.events[1], "connect null");
        NextCall();
    }
}

// PCMU both ways for six seconds with a tenth of our packets dropped on their way out: aiortc's
// getStats agrees with what we sent and dropped, with what we received, and with the report
// block of our sender report (no loss, jitter, and a round trip from its LSR and DLSR).
// Our own statistics events stay silent against aiortc: it puts its report blocks into receiver
// reports, which our streams skip, and marks every audio packet, which our loss count ignores.
TEST_F(MediaAiortcAudioTest, AudioStatisticsAgreeWithGetStats)
{
    AiortcCall c;
    c.weOffer = false;
    c.offerRequest = kAudioOffer;
    c.sendTone = true;
    c.dropTx = 10;
    AiortcEvent s;
    size_t received = 0;
    int quiet = 0;
    // aiortc takes a round trip only from a report block that names its latest sender report, and
    // it sends one every 0.5 to 1.5 s against our one every 5 s: a report of ours that crosses a
    // newer one of aiortc's (or meets it unread on a loaded machine) gives none. So the call goes
    // on, without our tone, until aiortc has one, asking every half second, for at most 40 s.
    const int kQuietTicks = 10, kAskEvery = 25, kRoundTripTicks = 40 * 50;
    ASSERT_TRUE(Run(
        c,
        [&] {
            if (sent < 300) return false;
            sendTone = false;  // what is on its way arrives
            if (++quiet < kQuietTicks || (quiet - kQuietTicks) % kAskEvery) return false;
            s = Stats();
            received = user.rtp.size();
            return s.count("remote-inbound-rtp.roundTripTime") || quiet >= kQuietTicks + kRoundTripTicks;
        },
        60)) << Trace();

    // What we sent: every packet aiortc did not count as lost arrived, and a tenth was lost.
    long got = Number(s, "inbound-rtp.packetsReceived"), lost = Number(s, "inbound-rtp.packetsLost");
    EXPECT_LE(got + lost, sent);
    EXPECT_GE(got + lost, sent - 1);  // a drop at the very end shows no gap
    EXPECT_GE(lost, sent / 10 - 2);
    EXPECT_LE(lost, sent / 10 + 2);
    long sentByReport = Number(s, "remote-outbound-rtp.packetsSent");
    EXPECT_LE(sentByReport, sent);
    EXPECT_GT(sentByReport, sent - 5 * 50 - 10);  // our reports come every 5 s

    // What aiortc sent: all of it arrived, and our report block said so.
    long aiortcSent = Number(s, "outbound-rtp.packetsSent");
    EXPECT_LE(std::abs(aiortcSent - (long)received), 2);
    EXPECT_EQ(Number(s, "remote-inbound-rtp.packetsLost"), 0);
    EXPECT_EQ(Number(s, "remote-inbound-rtp.fractionLost"), 0);
    long ourJitter = Number(s, "remote-inbound-rtp.jitter"), theirJitter = Number(s, "inbound-rtp.jitter");
    EXPECT_GE(ourJitter, 0);
    EXPECT_LE(ourJitter, 160);  // 20 ms at 8 kHz, on loopback
    EXPECT_LE(std::abs(ourJitter - theirJitter), 80) << ourJitter << " vs " << theirJitter;
    ASSERT_TRUE(s.count("remote-inbound-rtp.roundTripTime"))
        << "aiortc took no round trip from our report blocks within 40 s";
    double roundTrip = std::stod(s["remote-inbound-rtp.roundTripTime"]);
    EXPECT_GT(roundTrip, 0);
    EXPECT_LT(roundTrip, 0.2);
    EXPECT_TRUE(user.stats.empty());

    EXPECT_GT(std::stod(s["energy"]), 1e6) << "aiortc decoded no tone";
    // aiortc's tone reached us: a 1 kHz tone in mu-law repeats every 8 samples.
    ASSERT_FALSE(user.rtp.empty());
    const std::vector<byte>& p = user.rtp.back();
    ASSERT_EQ(p.size(), 160u);
    EXPECT_TRUE(std::equal(p.begin(), p.end() - 8, p.begin() + 8));
    EXPECT_NE(p[0], p[2]);
}

}  // namespace
