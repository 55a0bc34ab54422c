// The SDP translation of the test signalling against aiortc's own descriptions: aiortc's offers
// read as remote records, and our records as offers that aiortc takes and answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "media/media_names.h"
#include "sdk/common/text/str_dup.h"
#include "test/interop/media/sdp/sdp_media_config.h"
#include "test/interop/media/session/aiortc_peer.h"

namespace {

struct RecordDeleter {
    void operator()(MediaConfig* c) const
    {
        c->Destroy();
        delete c;
    }
};
using Record = std::unique_ptr<MediaConfig, RecordDeleter>;

std::string Between(const std::string& text, const std::string& from, const std::string& to)
{
    size_t a = text.find(from);
    if (a == std::string::npos) return "";
    a += from.size();
    return text.substr(a, text.find(to, a) - a);
}

// A local record as a session fills it: two host candidates with RTCP ports of their own.
Record Local(MediaType type, bool rtcpMux, const char* fingerprint)
{
    Record c(new MediaConfig());
    c->type = ToInt(type);
    c->addr = str_dup("127.0.0.2");
    c->port = 40000;
    c->remoteDtmfPt = 101;
    c->ice = new MediaIceConfig();
    c->ice->usr = str_dup("Ab3q");
    c->ice->pwd = str_dup("Qq0123456789abcdefghij");
    c->ice->fingerprint = str_dup(fingerprint);
    c->ice->rtcpMux = rtcpMux;
    for (int i = 0; i < 2; i++) {
        IceCandidate* k = new IceCandidate();
        k->addr = str_dup(i ? "127.0.0.4" : "127.0.0.2");
        k->rtp = (u16)(40000 + 10 * i);
        k->rtcp = (u16)(40001 + 10 * i);
        k->rtp_prio = 2130706431u - (u32)i;
        k->rtcp_prio = 2130706430u - (u32)i;
        k->foundation = str_dup(i ? "1" : "0");
        c->ice->candidates.push_back(k);
        c->ice->count++;
    }
    Codec* codec = new Codec();
    codec->coder = type == MediaType::Audio ? CODEC_G711U : CODEC_JRFB;
    codec->addr = str_dup("127.0.0.2");
    codec->port = 40000;
    c->codecs.push_back(codec);
    return c;
}

const char* const sha256 = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";

TEST(SdpAiortc, AiortcOffersReadAsRemoteRecords)
{
    struct Case {
        const char* request;
        MediaType type;
        int coder, pt;
    } cases[] = {
        {R"({"op": "offer", "audio": true})", MediaType::Audio, CODEC_G711U, 0},
        {R"({"op": "offer", "channel": "chat"})", MediaType::AppSharing, CODEC_JRFB, 5000},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.request);
        AiortcPeer peer("127.0.0.3");
        peer.Request(t.request);
        AiortcEvent e;
        ASSERT_TRUE(peer.Wait("sdp", &e));
        const std::string& sdp = e["sdp"];
        int setup = -1;
        Record r(SdpToMediaConfig(sdp, &setup));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->type, ToInt(t.type));
        EXPECT_EQ(setup, SDP_SETUP_ACTPASS);
        ASSERT_TRUE(r->ice);
        EXPECT_STREQ(r->ice->usr, Between(sdp, "a=ice-ufrag:", "\r").c_str());
        EXPECT_STREQ(r->ice->pwd, Between(sdp, "a=ice-pwd:", "\r").c_str());
        ASSERT_TRUE(r->ice->fingerprint);
        EXPECT_EQ(strlen(r->ice->fingerprint), 64u);
        EXPECT_EQ(strspn(r->ice->fingerprint, "0123456789abcdef"), 64u);
        EXPECT_EQ(r->ice->rtcpMux, t.type == MediaType::Audio ? 1 : 0);
        ASSERT_TRUE(r->ice->candidates.first);
        for (IceCandidate* c = r->ice->candidates.first; c; c = c->next) {
            EXPECT_STREQ(c->addr, "127.0.0.3");
            EXPECT_EQ(c->type, ICE_CANDIDATE_HOST);
            EXPECT_NE(c->rtp, 0);
            EXPECT_NE(c->rtp_prio, 0u);
        }
        ASSERT_TRUE(r->codecs.first);
        EXPECT_EQ(r->codecs.first->coder, t.coder);
        EXPECT_EQ(r->codecs.first->pt, t.pt);
        EXPECT_EQ(r->codecs.first->next, nullptr);  // PCMU only: aiortc was told to offer nothing else
        EXPECT_STREQ(r->addr, "127.0.0.3");
        EXPECT_EQ(r->port, r->ice->candidates.first->rtp);
    }
}

// Our record as an offer: aiortc answers as the DTLS client (it takes offers in the role actpass
// only) with our codec or data channel, and the offer reads back as the record it was made from.
// aiortc refuses audio without RTCP multiplexing.
TEST(SdpAiortc, OurOffersAnsweredByAiortc)
{
    struct Case {
        MediaType type;
        bool rtcpMux;
        const char* fingerprint;
        const char* refusal;  // what aiortc's error names
    } cases[] = {
        {MediaType::Audio, true, sha256, nullptr},
        {MediaType::AppSharing, false, sha256, nullptr},
        {MediaType::Audio, false, sha256, "RTCP mux"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::to_string(ToInt(t.type)) + " " + std::to_string(t.rtcpMux));
        Record local = Local(t.type, t.rtcpMux, t.fingerprint);
        std::string offer = MediaConfigToSdp(*local, SDP_SETUP_ACTPASS);

        int setup = -1;
        Record back(SdpToMediaConfig(offer, &setup));
        ASSERT_TRUE(back);
        EXPECT_EQ(setup, SDP_SETUP_ACTPASS);
        EXPECT_STREQ(back->ice->usr, local->ice->usr);
        EXPECT_STREQ(back->ice->pwd, local->ice->pwd);
        EXPECT_STREQ(back->ice->fingerprint, t.fingerprint);
        EXPECT_EQ(back->ice->rtcpMux, t.type == MediaType::Audio && t.rtcpMux ? 1 : 0);
        IceCandidate* b = back->ice->candidates.first;
        for (IceCandidate* c = local->ice->candidates.first; c; c = c->next, b = b ? b->next : nullptr) {
            ASSERT_TRUE(b);
            EXPECT_STREQ(b->addr, c->addr);
            EXPECT_STREQ(b->foundation, c->foundation);
            EXPECT_EQ(b->rtp, c->rtp);
            EXPECT_EQ(b->rtp_prio, c->rtp_prio);
            EXPECT_EQ(b->rtcp, back->ice->rtcpMux ? 0 : c->rtcp);
            EXPECT_EQ(b->rtcp_prio, back->ice->rtcpMux ? 0 : c->rtcp_prio);
        }
        EXPECT_EQ(b, nullptr);
        ASSERT_TRUE(back->codecs.first);
        EXPECT_EQ(back->codecs.first->coder, local->codecs.first->coder);
        EXPECT_EQ(back->codecs.first->pt, t.type == MediaType::Audio ? 0 : 5000);
        EXPECT_EQ(back->remoteDtmfPt, 101);

        AiortcPeer peer("127.0.0.3");
        peer.Request(R"({"op": "offered", "sdp": )" + AiortcPeer::Quote(offer) + "}");
        AiortcEvent e;
        ASSERT_TRUE(peer.Wait("", &e));
        if (t.refusal) {
            EXPECT_EQ(e["ev"], "error");
            EXPECT_NE(e["what"].find(t.refusal), std::string::npos) << e["what"];
            continue;
        }
        ASSERT_EQ(e["ev"], "sdp") << e["what"];
        Record answer(SdpToMediaConfig(e["sdp"], &setup));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->type, ToInt(t.type));
        EXPECT_EQ(setup, SDP_SETUP_ACTIVE);
        ASSERT_TRUE(answer->codecs.first);
        EXPECT_EQ(answer->codecs.first->coder, local->codecs.first->coder);
        EXPECT_EQ(answer->codecs.first->pt, t.type == MediaType::Audio ? 0 : 5000);
        ASSERT_TRUE(answer->ice->candidates.first);
        EXPECT_STREQ(answer->ice->candidates.first->addr, "127.0.0.3");
    }
}

}  // namespace
