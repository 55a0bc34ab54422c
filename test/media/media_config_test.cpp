#include "media/media_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "media/codec_facts.h"
#include "media/media.h"
#include "media/media_names.h"
#include "sdk/common/text/str_dup.h"

namespace {

TEST(MediaNames, CodecTable)
{
    // The lookups read the codec table; each row is found by number and by both names.
    for (const CodecFacts& r : CodecTable()) {
        EXPECT_STREQ(r.name, CodecName(r.number)) << r.number;
        EXPECT_STREQ(r.name2, CodecName2(r.number)) << r.number;
        EXPECT_EQ(r.defaultPt, CodecDefaultPt(r.number)) << r.number;
        if (r.name) { EXPECT_EQ(r.number, CodecByName(r.name)); }
        EXPECT_EQ(r.number, CodecByName2(r.name2));
        EXPECT_EQ(ToInt(r.media), CodecMediaType(r.number));
    }
    EXPECT_EQ(14, CodecByName("DVI4"));
    EXPECT_EQ(0, CodecByName("G711U"));
    EXPECT_EQ(0, CodecByName("JRFB2")); // no first name
    EXPECT_EQ(0, CodecByName2("OPUS-NB"));
    EXPECT_EQ(0, CodecByName(nullptr));
    EXPECT_EQ(nullptr, CodecName(28));
    EXPECT_EQ(0, CodecDefaultPt(28));
    EXPECT_EQ(-1, CodecMediaType(0));
}

TEST(MediaNames, PayloadTypeOfACodecLine)
{
    struct Case {
        int coder, pt, expect;
    } cases[] = {{2, 0, 0}, {194, 0, 5000}, {1, 0, 8}, {25, 0, 109}, {25, 111, 111}, {17, 0, 0}, {300, 0, 0}};
    for (auto& c : cases) {
        Codec codec;
        codec.coder = c.coder;
        codec.pt = c.pt;
        EXPECT_EQ(c.expect, CodecPayloadType(&codec)) << c.coder;
    }
}

TEST(MediaNames, TypesRolesCandidatesResults)
{
    EXPECT_STREQ("AUDIO", MediaTypeName(ToMediaType(0)));
    EXPECT_STREQ("VIDEO", MediaTypeName(ToMediaType(1)));
    EXPECT_STREQ("", MediaTypeName(ToMediaType(2)));
    EXPECT_STREQ("APPSHARING", MediaTypeName(ToMediaType(3)));
    EXPECT_STREQ("", MediaTypeName(ToMediaType(7)));
    EXPECT_STREQ("", MediaTypeName(ToMediaType(-1)));

    const char* candidates[] = {"HOST", "SRFLX", nullptr, "RELAY", "HOST-TCP-PASSIVE", "HOST-TCP-ACTIVE", "HOST-TCP-SO",
                                "SRFLX-TCP-PASSIVE", "SRFLX-TCP-ACTIVE", "SRFLX-TCP-SO", "RELAY-TCP-PASSIVE",
                                "RELAY-TCP-ACTIVE", "RELAY-TCP-SO"};
    for (int t = 0; t < 13; t++) {
        EXPECT_STREQ(candidates[t], IceCandidateTypeName(t)) << t;
        if (candidates[t]) { EXPECT_EQ(t, IceCandidateTypeByName(candidates[t])); }
    }
    EXPECT_EQ(nullptr, IceCandidateTypeName(13));
    EXPECT_EQ(nullptr, IceCandidateTypeName(-1));
    EXPECT_EQ(-1, IceCandidateTypeByName("host"));

    const char* roles[] = {"none", "active", "passive", "actpass", "holdconn"};
    for (int r = 0; r < 5; r++) EXPECT_STREQ(roles[r], DtlsRoleName(r));
    EXPECT_EQ(nullptr, DtlsRoleName(5));

    const char* results[] = {nullptr,        "IceFailed",      "DtlsFailed",   "SctpFailed",  "NoCoder",
                             "UnknownCoder", "NoRemoteConfig", "MessageError", "NotReachable"};
    for (int r = 0; r < 9; r++) EXPECT_STREQ(results[r], MediaConnectResultText(r));
    EXPECT_EQ(nullptr, MediaConnectResultText(9));
}

// A session owner offering two audio, one video and three sharing coders.
class Owner : public UMedia {
public:
    void MediaInitializeComplete(IMedia*, MediaConfig*) override {}
    void MediaConnectResult(IMedia*, const char*) override {}
    void MediaRtpSendResult(IMedia*, unsigned, unsigned, unsigned) override {}
    void MediaEndpointEvent(IMedia*, uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {}
    void MediaRtpRecvResult(IMedia*, const byte*, int, u32, i16, bool) override {}
    void MediaSctpRecvResult(IMedia*, const byte*, int) override {}
    void MediaSctpRecvAck(IMedia*, unsigned) override {}
    void MediaCloseComplete(IMedia*) override {}
    void MediaEventReceived(IMedia*, unsigned, void*) override {}
    void MediaRtpRecv(IMedia*, const char*, u16, u32, u16) override {}
    void MediaRtpDtmfNearStart(IMedia*, char) override {}
    void MediaRtpDtmfNear(IMedia*, char) override {}
    int AvailableAudioCoder(int index) override { return index == 0 ? CODEC_OPUS_WB : CODEC_G722; }
    int AvailableVideoCoder(int index) override { return CODEC_VP8; }
    int AvailableAppSharingCoder(int index) override { return CODEC_JRFB + index; }
    int AvailableAudioCoders() override { return 2; }
    int AvailableVideoCoders() override { return 1; }
    int AvailableAppSharingCoders() override { return 3; }
    void RecordingStopped(IMedia*, const char*) override {}
    void RecordingStarted(IMedia*) override {}
};

TEST(MediaNames, CoderListsByMediaType)
{
    Owner owner;
    struct Case {
        int type, count, second;
    } cases[] = {{0, 2, CODEC_G722}, {1, 1, CODEC_VP8}, {2, 1, CODEC_VP8}, {3, 3, CODEC_JRFB2}, {7, 0, 0}, {-1, 0, 0}};
    for (auto& c : cases) {
        EXPECT_EQ(c.count, MediaAvailableCoders(&owner, ToMediaType(c.type))) << c.type;
        EXPECT_EQ(c.second, MediaAvailableCoder(&owner, ToMediaType(c.type), 1)) << c.type;
    }
}

MediaConfig* fullConfig()
{
    MediaConfig* c = new MediaConfig();
    c->type = ToInt(MediaType::Audio);
    c->addr = str_dup("192.0.2.1");
    c->port = 5000;
    c->mcAddr = str_dup("239.1.1.1");
    c->mcPort = 6000;
    c->remoteDtmfPt = 101;
    c->ice = new MediaIceConfig();
    c->ice->fingerprint = str_dup("AB:CD");
    c->ice->usr = str_dup("ufrag");
    c->ice->pwd = str_dup("password");
    c->ice->reserved1 = str_dup("x");
    for (int i = 0; i < 3; i++) {
        IceCandidate* cand = new IceCandidate();
        cand->addr = str_dup("192.0.2.1");
        cand->r_addr = i ? str_dup("10.0.0.1") : nullptr;
        cand->foundation = str_dup("1");
        cand->type = i ? ICE_CANDIDATE_SRFLX : ICE_CANDIDATE_HOST;
        c->ice->candidates.push_back(cand);
        c->ice->count++;
        Codec* codec = new Codec();
        codec->coder = CODEC_G711A + i;
        codec->number = i;
        codec->addr = str_dup("192.0.2.1");
        codec->mcAddr = i == 1 ? str_dup("239.1.1.1") : nullptr;
        c->codecs.push_back(codec);
    }
    return c;
}

TEST(MediaRecords, ConfigDestroyFreesEverythingItOwns)
{
    // The sanitizer's leak check sees whatever is left.
    for (int round = 0; round < 3; round++) {
        MediaConfig* c = fullConfig();
        c->Destroy();
        EXPECT_EQ(nullptr, c->codecs.first);
        EXPECT_EQ(nullptr, c->ice);
        EXPECT_EQ(nullptr, c->addr);
        EXPECT_EQ(nullptr, c->mcAddr);
        c->Destroy(); // a second time finds nothing to free
        delete c;
    }
    MediaConfig empty;
    empty.Destroy();

    MediaIceConfig ice;
    ice.usr = str_dup("u");
    ice.Destroy(); // optional texts null: only what is set is freed
    EXPECT_EQ(nullptr, ice.usr);
}

TEST(MediaRecords, ElementsLeaveTheirListWhenDeleted)
{
    MediaConfig* c = fullConfig();
    Codec* middle = c->codecs.first->next;
    delete middle;
    EXPECT_EQ(CODEC_G711A + 2, c->codecs.first->next->coder);
    CodecAssignments a(CODEC_OPUS_WB, 111), b(CODEC_G722, 9);
    vstd::list<CodecAssignments> assignments;
    assignments.push_back(&a);
    assignments.push_back(&b);
    EXPECT_EQ(111, assignments.first->pt);
    c->Destroy();
    delete c;
}

TEST(MediaRecords, ErrorRecords)
{
    MediaChannelError* e = new MediaChannelError(MEDIA_ERROR_SRTP, "SRTP authentication failed", "RTP");
    EXPECT_EQ(0x50005, e->code);
    EXPECT_STREQ("SRTP authentication failed", e->errorText);
    EXPECT_STREQ("RTP", e->src);
    free(e->errorText);
    free(e->src);
    delete e;
    MediaChannelError n(MEDIA_ERROR_ICE, nullptr, nullptr);
    EXPECT_EQ(nullptr, n.errorText);
    EXPECT_EQ(nullptr, n.src);

    const char* text = "Allocation Quota Reached";
    MediaTurnError t;
    t.Set(MEDIA_ERROR_TURN | 0x0456, text, "TURN-RTP", "turn.example.org", "192.0.2.7", 3478);
    EXPECT_EQ(0x51456, t.code);
    EXPECT_STREQ(text, t.errorText);
    EXPECT_NE(text, t.errorText);
    EXPECT_STREQ("TURN-RTP", t.src);
    EXPECT_STREQ("turn.example.org", t.server);
    EXPECT_STREQ("192.0.2.7", t.address);
    EXPECT_EQ(3478, t.port);
    t.Clear();
    EXPECT_EQ(nullptr, t.errorText);
    t.Clear();
}

} // namespace
