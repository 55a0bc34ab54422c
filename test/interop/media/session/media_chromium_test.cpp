// Our media session against headless Chromium's RTCPeerConnection (Debian's chromium, driven by
// chromium_peer.py over chromedriver) on loopback: a PCMU call both ways over SRTP, and DTMF from
// the browser's insertDTMF reaching our DTMF callbacks.
#include "test/interop/media/session/media_aiortc_fixture.h"

namespace {

class MediaChromiumTest : public MediaAiortcTest {
protected:
    // Chromium on 127.0.0.1 (its loopback host candidates), ready once its page is loaded.
    AiortcPeer* NewPeer() override
    {
        std::unique_ptr<AiortcPeer> p(new AiortcPeer(std::vector<std::string>{
            "/usr/bin/python3", HUBLIO_SOURCE_DIR "/test/interop/media/session/chromium_peer.py", "--echo"}));
        AiortcEvent e;
        if (!p->Wait("", &e, 90000) || e["ev"] != "ready") {
            ADD_FAILURE() << "chromium did not start: " << e["what"];
            return nullptr;
        }
        if (!firstRequest.empty()) p->Request(firstRequest);
        return p.release();
    }
    std::string firstRequest;  // sent once the page is ready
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

}  // namespace
