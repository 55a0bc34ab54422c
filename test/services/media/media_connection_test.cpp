// Media connections: the channel requests and their answers, the remote configuration handed to
// the transport, media between the transport and the device channel, and the endings.
#include <gtest/gtest.h>

#include <cmath>

#include "media/media_names.h"
#include "sdk/common/text/str_dup.h"
#include "services/media/media_message.h"
#include "test/audio/audioio/tone_measure.h"
#include "test/services/media/media_service_fixture.h"

namespace {

using Texts = std::vector<std::string>;

IceCandidate* Candidate(int type, const char* addr, u16 rtp, const char* rAddr = nullptr, u16 rRtp = 0)
{
    IceCandidate* c = new IceCandidate();
    c->type = type;
    c->addr = str_dup(addr);
    c->rtp = rtp;
    c->rtcp = (u16)(rtp + 1);
    c->r_addr = str_dup(rAddr);
    c->r_rtp = rRtp;
    c->r_rtcp = rRtp ? (u16)(rRtp + 1) : 0;
    return c;
}

// A local configuration as the transport reports it, with the candidates given.
MediaConfig* LocalConfig(std::vector<IceCandidate*> candidates)
{
    MediaConfig* config = new MediaConfig();
    Codec* codec = new Codec();
    codec->coder = CODEC_G722;
    codec->addr = str_dup("10.0.0.1");
    codec->port = 50002;
    config->codecs.push_back(codec);
    config->ice = new MediaIceConfig();
    config->ice->fingerprint = str_dup("sha-256 AB:CD");
    config->ice->usr = str_dup("u");
    config->ice->pwd = str_dup("p");
    config->ice->rtcpMux = 1;
    for (IceCandidate* c : candidates) config->ice->candidates.push_back(c);
    config->ice->count = (int)candidates.size();
    return config;
}

// The "addr:rtp" of every candidate of an "AllocChannelResult".
std::string CandidateList(const std::string& text)
{
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    auto json = std::make_unique<json_io>(copy.data());
    if (!json->decode()) return "<none>";
    u16 root = json->get_first(json_io::OBJECT, json_io::NONE);
    u16 ice = json->get_object(json->get_object(root, "channels"), "audio_ice");
    std::string out;
    ForEachObject(*json, json->get_array(ice, "candidate"), [&](u16 o) {
        out += std::string(out.empty() ? "" : " ") + json->get_string(o, "addr") + ":" + json->get_value(o, false, "rtp");
    });
    return out;
}

class MediaConnectionTest : public MediaServiceTest {
protected:
    DoubleMedia* Media() { return parts.media.empty() ? nullptr : parts.media.back(); }
    // A connected G.711 channel whose transport sends every RTP payload back to it.
    DoubleMedia* ConnectedAudio()
    {
        MediaClient* c = Allocated();
        DoubleMedia* m = Media();
        m->partner = m;
        EXPECT_TRUE(c->Send(R"({"mt":"ConnectChannel","channel":"c1","type":"RemoteRtp","role":"controlled","channels":{"ch":[{"coder":"G711u"}]}})"));
        m->user->MediaConnectResult(m, nullptr);
        EXPECT_EQ(c->Take(), std::vector<std::string>{R"({"mt":"ConnectChannelResult","channel":"c1","type":"RemoteRtp","state":"connected"})"});
        EXPECT_TRUE(parts.phone->running);
        return m;
    }
    // One second of a 1 kHz tone into the microphone; its level at the loudspeaker at the end.
    double LoopedTone()
    {
        FakeAudioPhone* phone = parts.phone;
        std::vector<i16> heard;
        for (int frame = 0; frame < 50; frame++) {
            for (int i = 0; i < 320; i++)
                phone->input[i] = (i16)(8000 * std::sin(2 * M_PI * 1000 * (frame * 320 + i) / 16000.0));
            phone->Frame();
            heard.insert(heard.end(), phone->output, phone->output + 320);
        }
        return ToneAmplitude(heard.data(), heard.size() - 4800, heard.size(), 1000);
    }
    // An audio client with an allocated channel "c1".
    MediaClient* Allocated()
    {
        MediaClient* c = Open("/audio");
        EXPECT_TRUE(c->Send(R"({"mt":"AllocChannel","channel":"c1","type":"RemoteRtp"})"));
        Media()->user->MediaInitializeComplete(Media(), LocalConfig({}));
        c->Take();
        return c;
    }
};

TEST_F(MediaConnectionTest, AllocChannelSetsUpTheTransportAndAnswersTheLocalSide)
{
    settings.turnOnly = 1;
    Start();
    MediaClient* c = Open("/audio");
    ASSERT_TRUE(c->Send(R"({"mt":"AllocChannel","channel":"c1","type":"RemoteRtp","dn":"Alice","stunSlow":true,
        "iceServers":[{"urls":"stun:stun1.example:3478"},
                      {"urls":["turn:t1.example:3478","turns:t9.example","turn:t2.example:3478?transport=tcp"],"username":"u2","credential":"p2"},
                      {"urls":"stun:stun3.example","username":"u3"}],
        "assignments":[{"coder":"G722","pt":97},{"coder":"OPUS-WB","pt":"111"},{"coder":"OPUS-NB","pt":0x70},{"coder":"G711A"}]})"));
    DoubleMedia* m = Media();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->init, nullptr);
    EXPECT_EQ(m->init->minPort, 50000);
    EXPECT_EQ(m->init->maxPort, 50099);
    EXPECT_EQ(m->init->stun, "stun1.example:3478");
    EXPECT_EQ(m->init->turn, "t1.example:3478,t2.example:3478?transport=tcp");
    EXPECT_EQ(m->init->turnUser, "u2");
    EXPECT_EQ(m->init->turnPassword, "p2");
    EXPECT_TRUE(m->init->stunSlow);
    EXPECT_TRUE(m->init->turnOnly);
    EXPECT_TRUE(m->init->rtcpMux);
    // A pt given as text is no number; "0x70" is read with its base.
    EXPECT_EQ(m->init->assignments, (std::vector<std::pair<int, int>>{{22, 97}, {25, 112}}));
    EXPECT_TRUE(c->Take().empty());

    m->user->MediaInitializeComplete(m, LocalConfig({Candidate(ICE_CANDIDATE_HOST, "10.0.0.1", 50002),
                                                     Candidate(ICE_CANDIDATE_HOST, "127.0.0.1", 50004)}));
    EXPECT_EQ(c->Take(),
              Texts{R"({"mt":"AllocChannelResult","channel":"c1","type":"RemoteRtp","channels":{"source":"REMOTE","audio_rtcp_mux":true,)"
                    R"("audio_ice":{"fingerprint":"sha-256 AB:CD","usr":"u","pwd":"p","candidate":[{"addr":"10.0.0.1","rtp":50002,"rtcp":50003,)"
                    R"("r_rtp":0,"r_rtcp":0,"rtp_prio":0,"rtcp_prio":0,"type":"HOST"}]},)"
                    R"("ch":[{"coder":"G722","number":0,"xmit":0,"recv":0,"rate":0,"addr":"10.0.0.1","port":50002,"mcPort":0,"flags":0,"pt":9}]}})"});
}

// The coders the transport offers the web client for each media type, in the order it lists
// them, and none past the end.
TEST_F(MediaConnectionTest, OffersItsCodersInTheirOrder)
{
    Start();
    Allocated();
    ASSERT_NE(Media(), nullptr);
    UMedia* u = Media()->user;
    auto names = [u](MediaType type) {
        std::vector<std::string> out;
        for (int i = 0; i < MediaAvailableCoders(u, type); i++) out.push_back(CodecName2(MediaAvailableCoder(u, type, i)));
        out.push_back(std::to_string(MediaAvailableCoder(u, type, MediaAvailableCoders(u, type))));
        return out;
    };
    EXPECT_EQ(names(MediaType::Audio), (Texts{"G711_A", "G711_u", "G722", "G729", "G729A", "G729B", "G729AB", "OPUS_NB",
                                              "OPUS_WB", "DTMF", "0"}));
    EXPECT_EQ(names(MediaType::Video), (Texts{"VP8", "H264", "0"}));
    EXPECT_EQ(names(MediaType::AppSharing), (Texts{"JRFB", "JRFB2", "VIDEO_CODER", "0"}));
    EXPECT_EQ(u->AvailableAudioCoder(-1), 0);
}

TEST_F(MediaConnectionTest, LongCandidateListsAreCutToTheUsefulOnes)
{
    Start();
    MediaClient* c = Open("/audio");
    auto many = [](bool extra) {
        std::vector<IceCandidate*> v = {
            Candidate(ICE_CANDIDATE_HOST, "192.168.1.2", 5000),
            Candidate(ICE_CANDIDATE_HOST, "10.0.0.2", 5002),
            Candidate(ICE_CANDIDATE_HOST, "172.16.0.2", 5004),
            Candidate(ICE_CANDIDATE_HOST, "127.0.0.1", 5006),
            Candidate(ICE_CANDIDATE_HOST, "192.168.5.5", 5008),
            Candidate(ICE_CANDIDATE_SRFLX, "1.1.1.1", 6000, "192.168.1.2", 5000),
            Candidate(ICE_CANDIDATE_SRFLX, "1.1.1.2", 6002, "10.0.0.2", 5002),
            Candidate(ICE_CANDIDATE_SRFLX, "1.1.1.3", 6004, "172.16.0.2", 5004),
            Candidate(ICE_CANDIDATE_RELAY, "2.2.2.2", 7000, "192.168.1.2", 5000),
            Candidate(ICE_CANDIDATE_HOST_TCP_ACTIVE, "192.168.1.2", 9),
            Candidate(ICE_CANDIDATE_HOST_TCP_PASSIVE, "192.168.1.2", 5010),
        };
        if (extra) v.insert(v.begin() + 9, Candidate(ICE_CANDIDATE_RELAY, "2.2.2.3", 7002, "10.0.0.2", 5002));
        return v;
    };
    struct Case {
        bool extra;
        const char* kept;
    } cases[] = {
        // Ten reported, the loopback one among them: only that one goes.
        {false,
         "192.168.1.2:5000 10.0.0.2:5002 172.16.0.2:5004 192.168.5.5:5008 1.1.1.1:6000 1.1.1.2:6002 1.1.1.3:6004 "
         "2.2.2.2:7000 192.168.1.2:9 192.168.1.2:5010"},
        // Twelve: the first relay with its sources, a second reflexive pair, TCP, the other hosts.
        {true,
         "192.168.1.2:5000 1.1.1.1:6000 2.2.2.2:7000 10.0.0.2:5002 1.1.1.2:6002 192.168.1.2:9 192.168.1.2:5010 "
         "172.16.0.2:5004 192.168.5.5:5008"},
    };
    for (const Case& k : cases) {
        std::string channel = k.extra ? "c2" : "c1";
        ASSERT_TRUE(c->Send(R"({"mt":"AllocChannel","type":"RemoteRtp","channel":")" + channel + "\"}"));
        std::vector<IceCandidate*> list = many(k.extra);
        if (!k.extra) {  // ten plus the loopback one
            delete list[10];
            list.erase(list.begin() + 10);
        }
        MediaConfig* config = LocalConfig(list);
        Media()->user->MediaInitializeComplete(Media(), config);
        Texts t = c->Take();
        ASSERT_EQ(t.size(), 1u);
        std::string kept = k.kept;
        if (!k.extra) kept.erase(kept.rfind(' '));
        EXPECT_EQ(CandidateList(t[0]), kept) << channel;
    }
}

TEST_F(MediaConnectionTest, ConnectChannelHandsTheRemoteSideToTheTransport)
{
    Start();
    MediaClient* c = Allocated();
    ASSERT_TRUE(c->Send(R"({"mt":"ConnectChannel","channel":"c1","type":"RemoteRtp","remoteIceRole":"controlling","remoteDtlsRole":"passive",
        "channels":{"audio_rtcp_mux":true,
                    "ch":[{"coder":"G722","addr":"10.0.0.9","port":4000},{"coder":"OPUS_WB","pt":111},{"coder":"OPUS-WB"},{"coder":"NOPE"},
                          {"coder":"G711u","mc_addr":"239.1.1.1","mc_port":0},{"coder":"G711A","mc_addr":"239.1.1.2","mc_port":5004}],
                    "audio_ice":{"usr":"ru","pwd":"rp","fingerprint":"fp",
                                 "candidate":[{"type":"HOST","addr":"10.0.0.9","rtp":4000,"rtcp":4001,"foundation":"f"},{"type":"WEIRD","addr":"x"}]}}})"));
    MediaConfig* remote = Media()->remote;
    ASSERT_NE(remote, nullptr);
    std::vector<std::pair<int, int>> codecs;
    for (Codec* k = remote->codecs.first; k; k = k->next) codecs.push_back({k->coder, k->pt});
    EXPECT_EQ(codecs, (std::vector<std::pair<int, int>>{{22, 9}, {26, 111}, {26, 109}, {0, 0}, {2, 0}, {1, 8}}));
    EXPECT_STREQ(remote->addr, "10.0.0.9");
    EXPECT_EQ(remote->port, 4000);
    EXPECT_STREQ(remote->mcAddr, "239.1.1.2");
    EXPECT_EQ(remote->mcPort, 5004);
    EXPECT_EQ(remote->dtmfPt, 101);
    ASSERT_NE(remote->ice, nullptr);
    EXPECT_STREQ(remote->ice->usr, "ru");
    EXPECT_EQ(remote->ice->rtcpMux, 1);
    ASSERT_NE(remote->ice->candidates.first, nullptr);
    EXPECT_EQ(remote->ice->candidates.first->next, nullptr);  // the unknown type is skipped
    EXPECT_EQ(remote->ice->candidates.first->rtcp, 4001);
    EXPECT_EQ(Media()->iceRole, 1);
    EXPECT_EQ(Media()->dtlsRole, 2);
}

TEST_F(MediaConnectionTest, RolesAndTheirAbsence)
{
    Start();
    MediaClient* c = Allocated();
    struct Case {
        const char* roles;
        int iceRole, dtlsRole;  // -1: no connect, a failed answer
    } cases[] = {
        {R"("remoteIceRole":"controlled","remoteDtlsRole":"active")", 0, 1},
        {R"("remoteIceRole":"controlled","remoteDtlsRole":"strange")", 0, 0},
        {R"("role":"controlling")", 0, 0},
        {R"("role":"controlled")", 1, 0},
        {R"("remoteIceRole":"controlled")", -1, -1},
        {R"("nothing":1)", -1, -1},
    };
    for (const Case& k : cases) {
        DoubleMedia* m = Media();
        m->iceRole = m->dtlsRole = -1;
        ASSERT_TRUE(c->Send(std::string(R"({"mt":"ConnectChannel","channel":"c1","type":"RemoteRtp","channels":{"ch":[]},)") +
                            k.roles + "}"));
        EXPECT_EQ(m->iceRole, k.iceRole) << k.roles;
        EXPECT_EQ(m->dtlsRole, k.dtlsRole) << k.roles;
        Texts answer = c->Take();
        if (k.iceRole < 0)
            EXPECT_EQ(answer, Texts{R"({"mt":"ConnectChannelResult","channel":"c1","type":"RemoteRtp","state":"failed","error":"MessageError"})"});
        else
            EXPECT_TRUE(answer.empty());
    }
    ASSERT_TRUE(c->Send(R"({"mt":"ConnectChannel","channel":"c1","type":"RemoteRtp","role":"controlling"})"));
    EXPECT_EQ(c->Take(), Texts{R"({"mt":"ConnectChannelResult","channel":"c1","type":"RemoteRtp","state":"failed","error":"MessageError"})"});
}

// The microphone's tone goes out as RTP of the channel and, looped back by the transport,
// comes in again and reaches the loudspeaker; with media blocked nothing passes.
TEST_F(MediaConnectionTest, AConnectedAudioChannelCarriesRtpBothWays)
{
    Start();
    DoubleMedia* m = ConnectedAudio();
    double level = LoopedTone();
    EXPECT_GE(m->sent, 40);
    EXPECT_GT(level, 2000);
}

TEST_F(MediaConnectionTest, BlockedMediaPassesNoRtp)
{
    settings.mediaBlocked = 1;
    Start();
    DoubleMedia* m = ConnectedAudio();
    double level = LoopedTone();
    EXPECT_EQ(m->sent, 0);
    EXPECT_LT(level, 10);
}

TEST_F(MediaConnectionTest, ReleaseChannelAnswersAndEndsTheConnection)
{
    Start();
    MediaClient* c = Allocated();
    ASSERT_TRUE(c->Send(R"({"mt":"ConnectChannel","channel":"c1","type":"RemoteRtp","role":"controlled","channels":{"ch":[{"coder":"G711A"}]}})"));
    Media()->user->MediaConnectResult(Media(), nullptr);
    c->Take();
    EXPECT_TRUE(parts.phone->running);
    ASSERT_TRUE(c->Send(R"({"mt":"ReleaseChannel","channel":"c1","type":"RemoteRtp"})"));
    ASSERT_TRUE(c->Send(R"({"mt":"ReleaseChannel","channel":"c1","type":"RemoteRtp"})"));  // releasing: not found
    EXPECT_EQ(Media()->closeCalls, 1);
    CompleteMediaCloses();
    Drain();
    EXPECT_EQ(c->Take(), Texts{R"({"mt":"ReleaseChannelResult","channel":"c1","type":"RemoteRtp"})"});
    EXPECT_FALSE(parts.phone->running);  // the channel is gone, and the device with it
}

// The websocket ends while one channel initialises and another is releasing: each media session
// is closed once, late answers are dropped, and the session goes with its last connection.
TEST_F(MediaConnectionTest, ClosingWhileChannelsArePending)
{
    Start();
    MediaClient* c = Allocated();
    ASSERT_TRUE(c->Send(R"({"mt":"ConnectChannel","channel":"c1","type":"RemoteRtp","role":"controlled","channels":{"ch":[{"coder":"G711A"}]}})"));
    DoubleMedia* connecting = Media();
    ASSERT_TRUE(c->Send(R"({"mt":"AllocChannel","channel":"c2","type":"RemoteRtp"})"));
    DoubleMedia* initialising = Media();
    ASSERT_TRUE(c->Send(R"({"mt":"AllocChannel","channel":"c3","type":"RemoteRtp"})"));
    DoubleMedia* releasing = Media();
    ASSERT_TRUE(c->Send(R"({"mt":"ReleaseChannel","channel":"c3","type":"RemoteRtp"})"));
    c->ws->Close();
    c->ws = nullptr;
    Drain();
    EXPECT_FALSE(c->record.closed == false);
    for (DoubleMedia* m : {connecting, initialising, releasing}) EXPECT_EQ(m->closeCalls, 1);
    connecting->user->MediaConnectResult(connecting, nullptr);
    initialising->user->MediaInitializeComplete(initialising, LocalConfig({}));
    EXPECT_FALSE(parts.phone->running);  // a late connect opens no channel
    CompleteMediaCloses();
    Drain();
    EXPECT_TRUE(c->Take().empty());
}

TEST_F(MediaConnectionTest, TransportEventsBecomeMessages)
{
    Start();
    MediaClient* c = Allocated();
    DoubleMedia* m = Media();
    m->user->MediaRtpRecv(m, "10.0.0.9", 4000, 0xDEADBEEF, 9);
    m->user->MediaRtpDtmfNearStart(m, '5');
    m->user->MediaRtpDtmfNear(m, '#');
    m->user->MediaEventReceived(m, CHANNEL_MEDIA_ERROR, new MediaChannelError(MEDIA_ERROR_ICE, "ice failed", "turn"));
    MediaStatistics* s = new MediaStatistics();
    s->xmit = 1;
    s->loss = 3;
    s->jitter = 20;
    s->roundTrip = 45;
    m->user->MediaEventReceived(m, CHANNEL_MEDIA_STATISTICS, s);
    EXPECT_EQ(c->Take(),
              (Texts{R"({"mt":"RtpRecv","channel":"c1","type":"audio","src_addr":"10.0.0.9","src_port":4000,"ssrc":3735928559,"pt":9})",
                     R"({"mt":"RtpDtmfNearStart","channel":"c1","type":"audio","digit":"5"})",
                     R"({"mt":"RtpDtmfNear","channel":"c1","type":"audio","digit":"#"})",
                     R"({"mt":"MediaError","channel":"c1","type":"RemoteRtp","code":327688,"errorText":"ice failed","src":"turn"})",
                     R"({"mt":"MediaStatistics","channel":"c1","type":"RemoteRtp","xmit":true,"loss":3,"jitter":20,"roundTrip":45})"}));
}

TEST_F(MediaConnectionTest, AVideoStreamDrivesTheEncodersAndItsChannel)
{
    settings.turnOnly = 1;
    Start();
    MediaClient* c = Open("/video");
    ASSERT_TRUE(c->Send(R"({"mt":"AllocChannel","channel":"v1","type":"LocalVideoStream"})"));
    DoubleMedia* m = Media();
    EXPECT_EQ(m->init->minPort, 50100);
    EXPECT_FALSE(m->init->turnOnly);  // not for a local stream
    log.clear();
    ASSERT_TRUE(c->Send(R"({"mt":"ConnectChannel","channel":"v1","type":"LocalVideoStream","role":"controlled","channels":{"ch":[{"coder":"VP8"}]}})"));
    m->user->MediaConnectResult(m, nullptr);
    ASSERT_TRUE(c->Send(R"({"mt":"ReleaseChannel","channel":"v1","type":"LocalVideoStream"})"));
    CompleteMediaCloses();
    Drain();
    EXPECT_EQ(log, (CallLog{"video local encoder v1 129", "media connect", "video channel initialize v1 129 2",
                            "video channel open", "video stop encoder v1 129", "media close", "video channel close",
                            "video channel deleted"}));
}

// The session hands a NACK over as one word in the event's pointer; the video channel gets the
// RTCP item it stands for (PID, then BLP, big-endian).
TEST_F(MediaConnectionTest, NackWordReachesTheVideoChannelAsItsItem)
{
    Start();
    MediaClient* c = Open("/video");
    ASSERT_TRUE(c->Send(R"({"mt":"AllocChannel","channel":"v1","type":"RemoteRtp"})"));
    DoubleMedia* m = Media();
    const struct {
        u32 word;
        const char* item;
    } cases[] = {
        {0x12345678, "12345678"}, {0xFFFF0000, "ffff0000"}, {0x0000FFFF, "0000ffff"}, {0x00010080, "00010080"},
    };
    for (const auto& k : cases) {
        log.clear();
        m->user->MediaEventReceived(m, MEDIA_EVENT_NACK, (void*)(uintptr_t)k.word);
        EXPECT_EQ(log, CallLog{std::string("video channel event 3 ") + k.item});
    }
}

}  // namespace
