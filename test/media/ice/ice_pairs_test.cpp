// The check list and its rounds: which candidates pair, duplicate keys, the pacing of requests
// and retransmissions, the answers to the peer's requests, and remote records out of bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "media/ice/ice.h"
#include "media/media_config.h"
#include "media/stun/stun.h"
#include "test/media/ice/ice_net_fixture.h"
#include "test/media/stun/stun_compose.h"

namespace {

class IcePairs : public IceNetTest {
protected:
    // a gathered with one host candidate of the type; a record of remote candidates for it.
    IceCandidateRecord Remote(std::initializer_list<IceCandidateEntry> entries, bool rtcpMux = true)
    {
        IceCandidateRecord r = IceNet::RecordOf(net->b);
        r.rtcpMux = rtcpMux;
        r.count = 0;
        for (const IceCandidateEntry& e : entries) r.candidates[r.count++] = e;
        return r;
    }
    static IceCandidateEntry Entry(int type, const char* addr, u16 rtp, u16 rtcp = 0, u32 priority = 0x6E000000)
    {
        IceCandidateEntry e = {};
        memcpy(e.addr, IceAddr(addr).b, 16);
        e.type = (byte)type;
        e.rtpPort = rtp;
        e.rtcpPort = rtcp;
        e.rtpPriority = priority;
        e.rtcpPriority = priority - 1;
        return e;
    }
    // Requests a sent in its first round, by destination "addr:port".
    std::set<std::string> FirstRound(const IceCandidateRecord& r, bool controlling = true)
    {
        net->a.Connect(&r, controlling, false);
        net->drop = [](const IceDouble&, const IceDatagram&) { return true; };
        long start = net->now;
        std::set<std::string> to;
        while (net->a.timerDue >= 0 && net->a.timerDue <= start + 90) {
            net->now = net->a.timerDue;
            net->a.FireDue();
        }
        for (const IceDatagram& d : net->a.out) {
            char text[64];
            str::ip_to_text(text, sizeof(text), d.to.b, false);
            to.insert(std::string(text) + ":" + std::to_string(d.port));
        }
        net->a.out.clear();
        return to;
    }

};

struct PairCase {
    const char* name;
    int local, remote;
    bool paired;
};

class IcePairing : public IcePairs, public testing::WithParamInterface<PairCase> {};

TEST_P(IcePairing, TransportRules)
{
    net->a.NoRegistration();
    net->Gather(false, GetParam().local);
    std::set<std::string> to = FirstRound(Remote({Entry(GetParam().remote, "127.0.0.3", 5000)}));
    EXPECT_EQ(to.size(), GetParam().paired ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ice, IcePairing,
    testing::Values(PairCase{"UdpHostHost", ICE_CANDIDATE_HOST, ICE_CANDIDATE_HOST, true},
                    PairCase{"UdpHostSrflx", ICE_CANDIDATE_HOST, ICE_CANDIDATE_SRFLX, true},
                    PairCase{"UdpHostRelay", ICE_CANDIDATE_HOST, ICE_CANDIDATE_RELAY, true},
                    PairCase{"UdpWithTcp", ICE_CANDIDATE_HOST, ICE_CANDIDATE_HOST_TCP_PASSIVE, false},
                    PairCase{"TcpWithUdp", ICE_CANDIDATE_HOST_TCP_PASSIVE, ICE_CANDIDATE_HOST, false},
                    PairCase{"ActivePassive", ICE_CANDIDATE_HOST_TCP_ACTIVE, ICE_CANDIDATE_HOST_TCP_PASSIVE, true},
                    PairCase{"PassiveActive", ICE_CANDIDATE_HOST_TCP_PASSIVE, ICE_CANDIDATE_SRFLX_TCP_ACTIVE, true},
                    PairCase{"ActiveActive", ICE_CANDIDATE_HOST_TCP_ACTIVE, ICE_CANDIDATE_HOST_TCP_ACTIVE, false},
                    PairCase{"PassivePassive", ICE_CANDIDATE_HOST_TCP_PASSIVE, ICE_CANDIDATE_RELAY_TCP_PASSIVE, false},
                    PairCase{"SimultaneousOpen", ICE_CANDIDATE_HOST_TCP_SO, ICE_CANDIDATE_RELAY_TCP_SO, true},
                    PairCase{"SimultaneousWithPassive", ICE_CANDIDATE_HOST_TCP_SO, ICE_CANDIDATE_HOST_TCP_PASSIVE,
                             false},
                    PairCase{"UnknownRemoteType", ICE_CANDIDATE_HOST_TCP_ACTIVE, 13, false}),
    [](const testing::TestParamInfo<PairCase>& i) { return std::string(i.param.name); });

// Families, mDNS names, port 0 and candidates sharing a connection key.
TEST_F(IcePairs, CandidatesThatDoNotMakeAPair)
{
    net->Gather(true);
    IceCandidateEntry mdns = Entry(ICE_CANDIDATE_HOST, "::1", 5010, 5011);
    mdns.mdns = 1;
    IceCandidateEntry low = Entry(ICE_CANDIDATE_HOST, "127.0.0.3", 5000, 5001, 0x10000000);
    IceCandidateEntry high = Entry(ICE_CANDIDATE_HOST, "127.0.0.3", 5000, 5001, 0x20000000);
    IceCandidateEntry sameRtcp = Entry(ICE_CANDIDATE_HOST, "127.0.0.3", 5002, 5001);
    std::set<std::string> to = FirstRound(Remote({Entry(ICE_CANDIDATE_HOST, "::2", 5020, 5021),  // other family
                                                  Entry(ICE_CANDIDATE_HOST, "127.0.0.3", 0, 5031),  // port 0
                                                  mdns, low, high, sameRtcp},
                                                 false));
    // The mDNS candidate is checked at the loopback address of the local family; of the two with
    // one key the one kept has the higher priority (checked first in the round, so alone here).
    EXPECT_EQ(to, (std::set<std::string>{"127.0.0.1:5010", "127.0.0.3:5000"}));
    net->RunPosted();
    EXPECT_TRUE(net->Logged("Ignore invalid candidate pair (RTP port is 0)"));
    EXPECT_TRUE(net->Logged("Ignore invalid candidate pair (duplicate RTCP port)"));
}

// Requests go out 20 ms apart; a round of n < 5 lasts 100 ms, with 5 or more 20 ms a message; a
// request is repeated with its transaction each round, 100 times, and then the pair fails.
struct PacingCase {
    const char* name;
    int candidates;
    std::vector<unsigned> starts;
};

class IcePacing : public IcePairs, public testing::WithParamInterface<PacingCase> {};

TEST_P(IcePacing, RoundsAndRetransmissions)
{
    net->Gather(false);
    IceCandidateRecord r = Remote({});
    for (int i = 0; i < GetParam().candidates; i++)
        r.candidates[r.count++] = Entry(ICE_CANDIDATE_HOST, "127.0.0.3", (u16)(5000 + 2 * i));
    net->drop = [](const IceDouble&, const IceDatagram&) { return true; };
    net->a.timerStarts.clear();
    net->a.Connect(&r, true, false);
    std::map<std::string, int> sends;
    while (net->a.timerDue >= 0) {
        net->now = net->a.timerDue;
        net->a.FireDue();
        for (const IceDatagram& d : net->a.out) sends[std::string((const char*)d.data.data() + 8, 12)]++;
        net->a.out.clear();
    }
    const std::vector<unsigned>& starts = GetParam().starts;
    ASSERT_GE(net->a.timerStarts.size(), starts.size());
    EXPECT_EQ(std::vector<unsigned>(net->a.timerStarts.begin(), net->a.timerStarts.begin() + (long)starts.size()),
              starts);
    // One transaction per pair, sent 101 times; then the controlling agent gives up.
    EXPECT_EQ(sends.size(), (size_t)GetParam().candidates);
    for (auto& s : sends) EXPECT_EQ(s.second, 101);
    net->RunPosted();
    EXPECT_EQ(net->a.connectedCalls, 1);
    EXPECT_TRUE(net->a.verdict.Failed());
    EXPECT_TRUE(net->Logged("iceNextCheck RTP check failed"));
}

INSTANTIATE_TEST_SUITE_P(
    Ice, IcePacing,
    testing::Values(PacingCase{"One", 1, {0, 100, 100, 100}}, PacingCase{"Three", 3, {0, 20, 20, 60, 20, 20, 60}},
                    PacingCase{"Six", 6, {0, 20, 20, 20, 20, 20, 20, 20, 20}}),
    [](const testing::TestParamInfo<PacingCase>& i) { return std::string(i.param.name); });

// The answers of a controlled agent to requests of the peer while checking, and what they leave
// behind: the role and the STUN variant.
struct RequestCase {
    const char* name;
    const char* password;  // the integrity key
    u16 role;              // ICE-CONTROLLED (0x8029), ICE-CONTROLLING (0x802A) or none (0)
    u64 tieBreaker;
    u16 extraType;  // an attribute added before the integrity, 0 for none
    u32 extraValue;
    bool badFingerprint;
    int answer;  // type of the answer, for an error with its code as class * 256 + number after it
                 // (487: 0x01110457); 0 for none
    bool controllingAfter;
    bool legacyAfter;
};

class IceRequests : public IcePairs, public testing::WithParamInterface<RequestCase> {};

TEST_P(IceRequests, Answer)
{
    const RequestCase& c = GetParam();
    net->Gather(false);
    IceCandidateRecord rb = IceNet::RecordOf(net->b);
    net->a.Connect(&rb, false, false);
    net->RunPosted();
    const uint8_t transaction[16] = {0x21, 0x12, 0xA4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    stun_compose::Message m(0x0001, transaction);
    std::string user = "ufragA:ufragB";
    m.Attr(0x0006, stun_compose::Bytes(user.begin(), user.end()));
    m.Attr32(0x0024, 0x6E0000FF);
    if (c.role) {
        stun_compose::Bytes tieBreaker;
        for (int i = 56; i >= 0; i -= 8) tieBreaker.push_back((uint8_t)(c.tieBreaker >> i));
        m.Attr(c.role, tieBreaker);
    }
    if (c.extraType) m.Attr32(c.extraType, c.extraValue);
    m.Integrity(c.password).Fingerprint();
    stun_compose::Bytes bytes = m.Current();
    if (c.badFingerprint) bytes.back() ^= 1;
    net->a.out.clear();
    net->a.iceStunRecv(&net->a.rtpSocket, IceAddr("127.0.0.3").b, 5000, 4000, net->a.localAddr, bytes.data(),
                       (int)bytes.size(), 0);
    int answer = 0;
    for (const IceDatagram& d : net->a.out) {
        if (memcmp(d.data.data() + 4, transaction, 16)) continue;
        answer = d.data[0] << 8 | d.data[1];
        // The agent writes ERROR-CODE first: class and number at bytes 26 and 27.
        if (answer == 0x0111 && d.data.size() >= 28) answer = answer << 16 | (d.data[26] * 256 + d.data[27]);
    }
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(net->a.Controlling(), c.controllingAfter);
    EXPECT_EQ(net->a.Legacy(), c.legacyAfter);
    net->RunPosted();
}

constexpr u64 kMax = ~(u64)0;
constexpr const char* kPassword = "passwordOfAgentA12345";

INSTANTIATE_TEST_SUITE_P(
    Ice, IceRequests,
    testing::Values(
        RequestCase{"ControllingPeer", kPassword, 0x802A, 5, 0, 0, false, 0x0101, false, false},
        // Both controlled: the larger tie-breaker (the peer's) stays controlled and answers 487,
        // the smaller switches and answers.
        RequestCase{"ControlledPeerWins", kPassword, 0x8029, kMax, 0, 0, false, 0x01110457, false, false},
        RequestCase{"ControlledPeerLoses", kPassword, 0x8029, 0, 0, 0, false, 0x0101, true, false},
        // Without a role attribute there is no conflict to judge.
        RequestCase{"NoRoleAttribute", kPassword, 0, 0, 0, 0, false, 0x0101, false, false},
        RequestCase{"WrongPassword", "notThePassword", 0x802A, 5, 0, 0, false, 0x01110401, false, false},
        RequestCase{"UnknownRequiredAttribute", kPassword, 0x802A, 5, 0x0031, 0, false, 0x01110414, false, false},
        RequestCase{"BadFingerprint", kPassword, 0x802A, 5, 0, 0, true, 0, false, false},
        RequestCase{"LegacyVersion", kPassword, 0x802A, 5, 0x8070, 2, false, 0, false, true}),
    [](const testing::TestParamInfo<RequestCase>& i) { return std::string(i.param.name); });

// A peer that has our description checks before we have its own: the check is answered (RFC
// 8445 7.3), as long as the user name starts with ours and the integrity holds.
TEST_F(IcePairs, CheckBeforeThePeersDescription)
{
    net->Gather(false);
    struct Case {
        const char* ours;
        u16 answer;
    } cases[] = {{"ufragA", 0x0101}, {"ufragX", 0x0111}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ours);
        byte transaction[16];
        StunNewTransactionId(transaction);
        int len = 0;
        byte* req = StunBuildCheckRequest(transaction, "ufragB", c.ours, "passwordOfAgentA12345", 0x6E0000FF,
                                          !net->a.Controlling(), 1, false, false, &len);
        net->a.out.clear();
        net->a.iceStunRecv(&net->a.rtpSocket, IceAddr("127.0.0.3").b, 5000, 4000, net->a.localAddr, req, len, 0);
        free(req);
        u16 answer = 0;
        for (const IceDatagram& d : net->a.out)
            if (!memcmp(d.data.data() + 4, transaction, 16)) answer = (u16)(d.data[0] << 8 | d.data[1]);
        EXPECT_EQ(answer, c.answer);
    }
    net->RunPosted();
}

// A remote active TCP candidate signals the discard port 9: a request from its real port finds
// the pair instead of making a peer-reflexive one.
TEST_F(IcePairs, DiscardPortOfActiveTcpMatchesAnyPort)
{
    net->Gather(false, ICE_CANDIDATE_HOST_TCP_PASSIVE);
    IceCandidateRecord r = Remote({Entry(ICE_CANDIDATE_HOST_TCP_ACTIVE, "127.0.0.3", 9)});
    net->a.Connect(&r, true, false);
    byte transaction[16];
    StunNewTransactionId(transaction);
    int len = 0;
    byte* req = StunBuildCheckRequest(transaction, "ufragB", "ufragA", "passwordOfAgentA12345", 0x6E0000FF, false, 1,
                                      false, false, &len);
    net->a.iceStunRecv(&net->a.tcpSocket, IceAddr("127.0.0.3").b, 40123, 4000, net->a.localAddr, req, len, 0);
    free(req);
    net->RunPosted();
    EXPECT_FALSE(net->Logged("check for unexpected addresses"));
    EXPECT_TRUE(net->Logged("iceStunRecv check="));
}

// Records the peer hands over are cut to their fields before use: a count beyond ten, a
// fingerprint length beyond 64 and texts without their terminator.
TEST_F(IcePairs, RemoteRecordOutOfBounds)
{
    net->Gather(false);
    struct Case {
        const char* name;
        void (*spoil)(IceCandidateRecord&);
    } cases[] = {
        {"count", [](IceCandidateRecord& r) { r.count = 255; }},
        {"fingerprint", [](IceCandidateRecord& r) { r.fingerprintLen = 200; }},
        {"user", [](IceCandidateRecord& r) { memset(r.usr, 'u', sizeof(r.usr)); }},
        {"password", [](IceCandidateRecord& r) { memset(r.pwd, 'p', sizeof(r.pwd)); }},
        {"foundation", [](IceCandidateRecord& r) { memset(r.candidates[0].foundation, 'f', 38); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IceCandidateRecord r = IceNet::RecordOf(net->b);
        for (int i = 1; i < ICE_MAX_CANDIDATES; i++) r.candidates[i] = r.candidates[0];
        c.spoil(r);
        net->a.Connect(&r, true, false);
        const IceCandidateRecord& kept = net->a.Remote();
        EXPECT_LE(kept.count, ICE_MAX_CANDIDATES);
        EXPECT_LE(kept.fingerprintLen, ICE_MAX_FINGERPRINT);
        EXPECT_LE(strlen(kept.usr), (size_t)ICE_MAX_TEXT);
        EXPECT_LE(strlen(kept.pwd), (size_t)ICE_MAX_TEXT);
        EXPECT_LE(strlen(kept.candidates[0].foundation), (size_t)ICE_MAX_FOUNDATION);
        net->a.printIceCandidates();
        net->a.iceAbortConnect(2);
    }
    net->RunPosted();
}

} // namespace
