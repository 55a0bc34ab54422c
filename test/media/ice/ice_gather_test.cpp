// Gathering: candidate priorities, STUN server entries and their answers, the refresh of the used
// entry, and gathering without sockets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "media/ice/ice.h"
#include "media/media_config.h"
#include "media/stun/stun.h"
#include "test/media/ice/ice_net_fixture.h"

namespace {

// RFC 8445 priority: 2^24 type preference + 2^8 local preference + 256 - component.
u32 rfcPriority(u32 typePreference, u32 localPreference, u32 component)
{
    return typePreference * 16777216u + localPreference * 256u + 256u - component;
}

class IceGather : public IceNetTest {
protected:
    // The agent's STUN entry i at 127.0.0.(10 + i):3478.
    void Server(int i)
    {
        memcpy(net->a.stun[i].addr, IceAddr("127.0.0.10").b, 16);
        net->a.stun[i].addr[15] += (byte)i;
        net->a.stun[i].port = 3478;
    }
    // Answers every request sent to server i with the mapped address 192.0.2.(1 + i) and the
    // requesting port plus 1000.
    int Answer(int i)
    {
        int answered = 0;
        std::vector<IceDatagram> sent;
        sent.swap(net->a.out);
        for (IceDatagram& d : sent) {
            if (memcmp(d.to.b, net->a.stun[i].addr, 16)) {
                net->a.out.push_back(d);
                continue;
            }
            bool rtcp = d.socket == &net->a.rtcpSocket;
            str::ip_addr mapped = IceAddr("192.0.2.1");
            mapped.b[15] += (byte)i;
            int len = 0;
            byte* r = StunBuildCheckResponse(d.data.data() + 4, nullptr, mapped.b,
                                             (u16)((rtcp ? 4001 : 4000) + 1000), false, nullptr, nullptr, &len);
            net->a.iceStunRecv(d.socket, d.to.b, 3478, rtcp ? 4001 : 4000, net->a.localAddr, r, len, 0);
            free(r);
            answered++;
        }
        return answered;
    }
    int SentTo(int i, size_t from = 0)
    {
        int n = 0;
        for (size_t k = from; k < net->a.out.size(); k++) n += !memcmp(net->a.out[k].to.b, net->a.stun[i].addr, 16);
        return n;
    }

};

TEST_F(IceGather, EveryKindOfCandidateWithItsPriority)
{
    IceDouble& a = net->a;
    Server(0);
    a.iceInitialize(true, nullptr, 0);
    a.iceHostAddr(IceAddr("127.0.0.4").b, ICE_CANDIDATE_HOST);
    ASSERT_EQ(Answer(0), 2);
    const byte relay[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 198, 51, 100, 7};
    a.GatheringRelayFinished(a.localAddr, 4000, 4001, 6000, relay, 6001, relay, 0, 0);
    net->RunPosted();

    // The registration host (65000) is recorded, not reported; then host, SRFLX and RELAY, each
    // with the counter two further on.
    struct Expected {
        int type;
        u32 typePreference, localPreference;
    } expected[] = {{ICE_CANDIDATE_HOST, 126, 60002}, {ICE_CANDIDATE_SRFLX, 100, 60004}, {ICE_CANDIDATE_RELAY, 0, 65006}};
    ASSERT_EQ(a.added.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.added[i].type, expected[i].type);
        EXPECT_EQ(a.added[i].rtpPriority, rfcPriority(expected[i].typePreference, expected[i].localPreference, 1));
        EXPECT_EQ(a.added[i].rtcpPriority, rfcPriority(expected[i].typePreference, expected[i].localPreference + 1, 2));
    }
    // The server-reflexive candidate: base the local address, the mapped address as candidate.
    EXPECT_EQ(a.added[1].base.b[15], 2);
    EXPECT_EQ(a.added[1].addr.b[15], 1);
    EXPECT_EQ(a.added[1].rtp, 5000);
    EXPECT_EQ(a.added[1].rtcp, 5001);

    ASSERT_EQ(a.initializedCalls, 1);
    EXPECT_FALSE(a.initializedNull);
    const IceCandidateRecord& r = a.Local();
    ASSERT_EQ(r.count, 4);
    EXPECT_EQ(r.candidates[0].rtpPriority, rfcPriority(126, 65000, 1));
    EXPECT_EQ(r.candidates[3].type, ICE_CANDIDATE_RELAY);
    EXPECT_EQ(r.candidates[3].relatedRtpPort, 4000);
    EXPECT_EQ(r.rtcpMux, 1);
}

// The worked values of the priorities, and the two that depend on the set-up.
struct PriorityCase {
    const char* name;
    bool rtcp;
    const char* registration;  // null: none
    u32 hostRtp, hostRtcp, recordFirstRtp;
};

class IcePriorities : public IceGather, public testing::WithParamInterface<PriorityCase> {};

TEST_P(IcePriorities, HostCandidate)
{
    const PriorityCase& c = GetParam();
    IceDouble x(mux, &net->now, c.registration ? c.registration : "127.0.0.2", 4000, 4001);
    x.iceInitialize(c.rtcp, nullptr, 0);
    x.iceHostAddr(IceAddr("127.0.0.4").b, ICE_CANDIDATE_HOST);
    ASSERT_EQ(x.added.size(), 1u);
    EXPECT_EQ(x.added[0].rtpPriority, c.hostRtp);
    EXPECT_EQ(x.added[0].rtcpPriority, c.hostRtcp);
    EXPECT_EQ(x.Local().candidates[0].rtpPriority, c.recordFirstRtp);
    const byte none[16] = {};
    x.GatheringRelayFinished(none, 0, 0, 0, none, 0, none, 0, 0);
    net->RunPosted();
}

INSTANTIATE_TEST_SUITE_P(
    Ice, IcePriorities,
    testing::Values(PriorityCase{"Ipv4Registration", true, "127.0.0.2", 0x7EEA62FF, 0x7EEA63FE, 0x7EFDE8FF},
                    PriorityCase{"Ipv6Registration", true, "::1", 0x7EEA62FF, 0x7EEA63FE, 0x7E88B8FF},
                    PriorityCase{"NoRtcp", false, "127.0.0.2", 0x7EEA62FF, 0, 0x7EFDE8FF}),
    [](const testing::TestParamInfo<PriorityCase>& i) { return std::string(i.param.name); });

TEST_F(IceGather, InterfaceHostWithoutRegistrationIsTheWorkedExample)
{
    // Without a local address text there is no registration candidate: the counter is 0.
    IceDouble y(mux, &net->now, "127.0.0.2", 4000, 4001);
    y.NoRegistration();
    y.iceInitialize(true, nullptr, 0);
    y.iceHostAddr(y.localAddr, ICE_CANDIDATE_HOST);
    ASSERT_EQ(y.added.size(), 1u);
    EXPECT_EQ(y.added[0].rtpPriority, 0x7EEA60FFu);
    EXPECT_EQ(y.added[0].rtcpPriority, 0x7EEA61FEu);
    const byte none[16] = {};
    y.GatheringRelayFinished(none, 0, 0, 0, none, 0, none, 0, 0);
    net->RunPosted();
}

// Entries 1 and 2 both answer: entry 1 is used, entry 2's requests are freed, and only entry 1's
// are refreshed: 10 s after gathering, then every 25 s.
TEST_F(IceGather, FirstAnsweringEntryIsUsedAndRefreshed)
{
    IceDouble& a = net->a;
    Server(0);
    Server(1);
    a.iceInitialize(true, nullptr, 0);
    a.iceHostAddr(a.localAddr, ICE_CANDIDATE_HOST);
    const byte none[16] = {};
    a.GatheringRelayFinished(none, 0, 0, 0, none, 0, none, 0, 0);
    EXPECT_EQ(SentTo(0), 2);
    EXPECT_EQ(SentTo(1), 2);
    ASSERT_EQ(Answer(0), 2);
    ASSERT_EQ(Answer(1), 2);
    net->RunPosted();
    ASSERT_EQ(a.State(), IceState::Gathered);
    ASSERT_EQ(a.added.size(), 2u);
    EXPECT_EQ(a.added[1].addr.b[15], 1);  // 192.0.2.1: entry 1's mapping
    a.out.clear();
    EXPECT_EQ(a.timerStarts.back(), 10000u);
    for (unsigned expect : {25000u, 25000u}) {
        net->now = a.timerDue;
        ASSERT_TRUE(a.FireDue());
        EXPECT_EQ(a.timerStarts.back(), expect);
        EXPECT_EQ(SentTo(0), 2);
        EXPECT_EQ(SentTo(1), 0);
        a.out.clear();
    }
}

// No server answers: the requests go out at 0, 100, 200 and 300 ms and gathering ends at 400 ms
// (19 times up to 1900 ms when the servers are slow).
struct SilentCase {
    const char* name;
    bool slow;
    int sends;
    long end;
};

class IceSilentServer : public IceGather, public testing::WithParamInterface<SilentCase> {};

TEST_P(IceSilentServer, GatheringGoesOnWithoutIt)
{
    IceDouble& a = net->a;
    a.stunSlow = GetParam().slow;
    Server(2);
    a.iceInitialize(false, nullptr, 0);
    a.iceHostAddr(a.localAddr, ICE_CANDIDATE_HOST);
    const byte none[16] = {};
    a.GatheringRelayFinished(none, 0, 0, 0, none, 0, none, 0, 0);
    while (a.State() == IceState::Gathering) {
        net->now = a.timerDue;
        ASSERT_TRUE(a.FireDue());
    }
    EXPECT_EQ(SentTo(2), GetParam().sends);
    EXPECT_EQ(net->now, GetParam().end);
    net->RunPosted();
    EXPECT_EQ(a.initializedCalls, 1);
    // The interface host has the registration's address and a lower priority: one entry.
    ASSERT_EQ(a.Local().count, 1);
    EXPECT_EQ(a.Local().candidates[0].rtpPriority, rfcPriority(126, 65000, 1));
}

INSTANTIATE_TEST_SUITE_P(Ice, IceSilentServer,
                         testing::Values(SilentCase{"Standard", false, 4, 400}, SilentCase{"Slow", true, 19, 1900}),
                         [](const testing::TestParamInfo<SilentCase>& i) { return std::string(i.param.name); });

// Without the sockets gathering ends at once with no candidate, reported from a later pass.
TEST_F(IceGather, NoSocketReportsNoCandidatesFromALaterPass)
{
    IceDouble& a = net->a;
    a.haveSockets = false;
    a.iceInitialize(true, nullptr, 0);
    EXPECT_EQ(a.initializedCalls, 0);
    EXPECT_EQ(a.State(), IceState::Gathered);
    net->RunPosted();
    EXPECT_EQ(a.initializedCalls, 1);
    EXPECT_TRUE(a.initializedNull);
}

} // namespace
