// Two agents checking each other over the test's network: conclusion, nomination, role
// conflicts, peer-reflexive pairs and the controlled side's failure after its wait.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "media/ice/ice.h"
#include "media/stun/stun.h"
#include "test/media/ice/ice_net_fixture.h"

namespace {

class IceChecks : public IceNetTest {
protected:
    // a and b gathered and connected with the given roles.
    void Start(bool rtcp, bool mux, bool aControlling, bool bControlling)
    {
        net->Gather(rtcp);
        IceCandidateRecord ra = IceNet::RecordOf(net->a), rb = IceNet::RecordOf(net->b);
        ra.rtcpMux = rb.rtcpMux = mux;
        net->a.Connect(&rb, aControlling, false);
        net->b.Connect(&ra, bControlling, false);
    }

};

bool sameAddr(const str::ip_addr& x, const byte* y) { return !memcmp(x.b, y, 16); }

struct ComponentsCase {
    const char* name;
    bool rtcp;
    bool mux;
    u16 aRtcpPort;  // expected selected local RTCP port of a
};

class IceComponents : public IceChecks, public testing::WithParamInterface<ComponentsCase> {};

TEST_P(IceComponents, ControllingNominatesAndBothConcludeOnThePair)
{
    const ComponentsCase& c = GetParam();
    Start(c.rtcp, c.mux, true, false);
    ASSERT_TRUE(net->RunUntilConcluded());
    const IceVerdict& va = net->a.verdict;
    const IceVerdict& vb = net->b.verdict;
    EXPECT_EQ(net->a.connectedCalls, 1);
    EXPECT_EQ(net->b.connectedCalls, 1);
    ASSERT_FALSE(va.Failed());
    ASSERT_FALSE(vb.Failed());
    EXPECT_TRUE(sameAddr(va.local, net->a.localAddr));
    EXPECT_TRUE(sameAddr(va.remote, net->b.localAddr));
    EXPECT_TRUE(sameAddr(vb.remote, net->a.localAddr));
    EXPECT_EQ(va.localRtp, 4000);
    EXPECT_EQ(va.remoteRtp, 5000);
    EXPECT_EQ(vb.remoteRtp, 4000);
    EXPECT_EQ(va.localRtcp, c.aRtcpPort);
    EXPECT_TRUE(va.controlling);
    EXPECT_FALSE(vb.controlling);
    EXPECT_EQ(net->a.State(), IceState::Concluded);
    EXPECT_EQ(net->b.State(), IceState::Concluded);
    // The peer's fingerprint travels with the verdict.
    EXPECT_EQ(net->a.verdictFingerprint, (std::vector<byte>{1, 2, 3, 4}));
    // No password reaches the log, whatever the agent logged on the way.
    ASSERT_TRUE(net->Logged("Conclusion SUCCESS"));
    EXPECT_FALSE(net->Logged("passwordOfAgentA")) << "a password was logged";
    EXPECT_FALSE(net->Logged("passwordOfAgentB")) << "a password was logged";
}

INSTANTIATE_TEST_SUITE_P(Ice, IceComponents,
                         testing::Values(ComponentsCase{"RtpOnly", false, false, 0},
                                         ComponentsCase{"RtpAndRtcp", true, false, 4001},
                                         ComponentsCase{"RtcpMultiplexed", true, true, 0}),
                         [](const testing::TestParamInfo<ComponentsCase>& i) { return std::string(i.param.name); });

// The nominating request carries USE-CANDIDATE and no role attribute; one nomination per Connect
// (retransmitted with its transaction).
TEST_F(IceChecks, NominationCarriesUseCandidateOnceWithoutRole)
{
    std::set<std::string> nominations;
    net->drop = [&](const IceDouble& from, const IceDatagram& d) {
        StunRequest req;
        IceCandidateRecord rb = IceNet::RecordOf(net->b);
        if (&from == &net->a &&
            StunParseRequest(d.data.data(), (int)d.data.size(), rb.usr, "ufragA", rb.pwd, false, &req) == 0 &&
            req.useCandidate) {
            nominations.insert(std::string((const char*)req.transaction, 16));
            EXPECT_FALSE(req.hasRole);
        }
        return false;
    };
    Start(false, false, true, false);
    ASSERT_TRUE(net->RunUntilConcluded());
    EXPECT_EQ(nominations.size(), 1u);
}

// Both sides start with the same role: the 487 answer or the tie-breakers make one switch, and
// they conclude with opposite roles.
struct ConflictCase {
    const char* name;
    bool role;
};

class IceRoleConflict : public IceChecks, public testing::WithParamInterface<ConflictCase> {};

TEST_P(IceRoleConflict, OneSideSwitchesAndBothConclude)
{
    Start(false, false, GetParam().role, GetParam().role);
    ASSERT_TRUE(net->RunUntilConcluded());
    ASSERT_FALSE(net->a.verdict.Failed());
    ASSERT_FALSE(net->b.verdict.Failed());
    EXPECT_NE(net->a.verdict.controlling, net->b.verdict.controlling);
    EXPECT_TRUE(net->Logged("Role conflict"));
    EXPECT_TRUE(net->Logged("iceSwitchRole from"));
}

INSTANTIATE_TEST_SUITE_P(Ice, IceRoleConflict,
                         testing::Values(ConflictCase{"BothControlling", true}, ConflictCase{"BothControlled", false}),
                         [](const testing::TestParamInfo<ConflictCase>& i) { return std::string(i.param.name); });

// Both controlling and the peer wins the tie-break: the first answer it gets is 487, and the
// agent switches on that answer.
TEST_F(IceChecks, RoleConflictAnswer487SwitchesTheLoser)
{
    int conflicts = 0;
    net->drop = [&](const IceDouble&, const IceDatagram& d) {
        int code = 0;
        if (d.data.size() > 1 && d.data[0] == 0x01 && d.data[1] == 0x11) {
            byte transaction[16];
            memcpy(transaction, d.data.data() + 4, 16);
            std::vector<byte> copy = d.data;
            if (StunReadErrorResponse(copy.data(), (int)copy.size(), transaction, nullptr, &code, true) &&
                code == STUN_ERROR_ROLE_CONFLICT)
                conflicts++;
        }
        return false;
    };
    Start(false, false, true, true);
    ASSERT_TRUE(net->RunUntilConcluded());
    EXPECT_GE(conflicts, 1);
    EXPECT_TRUE(net->Logged("Role conflict indicated, try switch to controlled") ||
                net->Logged("Role conflict detected, try switch to controlled"));
    EXPECT_NE(net->a.verdict.controlling, net->b.verdict.controlling);
}

// A peer that nominates with its first checks (aiortc does): its nomination of a pair that b has
// not yet found valid, as b's first Connect began or right after a 487 from the peer made b
// controlled, is answered at once (no answer would leave the peer to its retransmission) and
// taken: b concludes on that pair once its own check there succeeds, with a that never nominates.
struct EarlyNominationCase {
    const char* name;
    bool conflictFirst;  // b starts controlling and the peer answers its first check 487
};

class IceEarlyNomination : public IceChecks, public testing::WithParamInterface<EarlyNominationCase> {
protected:
    // A datagram from a's RTP candidate to b's.
    void ToB(byte* data, int len)
    {
        net->b.iceStunRecv(&net->b.rtpSocket, net->a.localAddr, net->a.localRtpPort, net->b.localRtpPort,
                           net->b.localAddr, data, len, 0);
    }
};

TEST_P(IceEarlyNomination, IsAnsweredAndTaken)
{
    net->Gather(false);
    IceCandidateRecord ra = IceNet::RecordOf(net->a), rb = IceNet::RecordOf(net->b);
    ra.rtcpMux = rb.rtcpMux = 1;
    net->b.Connect(&ra, GetParam().conflictFirst, false);
    if (GetParam().conflictFirst) {
        ASSERT_TRUE(net->b.FireDue());
        ASSERT_FALSE(net->b.out.empty()) << "b sent no check";
        byte transaction[16];
        memcpy(transaction, net->b.out.front().data.data() + 4, 16);
        net->b.out.clear();
        int len = 0;
        byte* conflict = StunBuildErrorResponse(transaction, STUN_ERROR_ROLE_CONFLICT, ra.pwd, false, &len);
        ToB(conflict, len);
        free(conflict);
        net->RunPosted();
        ASSERT_FALSE(net->b.Controlling());
    }
    byte transaction[16];
    StunNewTransactionId(transaction);
    int len = 0;
    byte* nomination =
        StunBuildCheckRequest(transaction, ra.usr, rb.usr, rb.pwd, 0x6EEA60FF, true, 0, true, false, &len);
    ToB(nomination, len);
    free(nomination);
    bool answered = false;
    for (const IceDatagram& d : net->b.out)
        answered |= d.data.size() > 20 && d.data[0] == (STUN_BINDING_RESPONSE >> 8) &&
                    d.data[1] == (STUN_BINDING_RESPONSE & 0xFF) && !memcmp(d.data.data() + 4, transaction, 16);
    EXPECT_TRUE(answered) << "the nomination got no success response";

    net->a.claim = false;
    net->a.Connect(&rb, true, false);
    ASSERT_TRUE(net->Run([&] { return net->b.connectedCalls > 0; }, 60000));
    ASSERT_FALSE(net->b.verdict.Failed());
    EXPECT_FALSE(net->b.verdict.controlling);
    EXPECT_TRUE(sameAddr(net->b.verdict.remote, net->a.localAddr));
    EXPECT_EQ(net->b.verdict.remoteRtp, net->a.localRtpPort);
}

INSTANTIATE_TEST_SUITE_P(Ice, IceEarlyNomination,
                         testing::Values(EarlyNominationCase{"BeforeOurCheck", false},
                                         EarlyNominationCase{"AfterTheConflict", true}),
                         [](const testing::TestParamInfo<EarlyNominationCase>& i) { return std::string(i.param.name); });

// A peer that has our description and nominates with its first check, before our Connect has
// given us its record and our role: the nomination is answered at Connect and taken, and b
// concludes on that pair once its own check there succeeds (a never nominates itself).
TEST_F(IceChecks, NominationBeforeConnectIsAnsweredAtConnect)
{
    net->Gather(false);
    IceCandidateRecord ra = IceNet::RecordOf(net->a), rb = IceNet::RecordOf(net->b);
    ra.rtcpMux = rb.rtcpMux = 1;
    std::set<std::string> answered;
    net->drop = [&](const IceDouble& from, const IceDatagram& d) {
        if (&from == &net->b && d.data[0] == 0x01) answered.insert(std::string((const char*)d.data.data() + 4, 16));
        return false;
    };
    byte transaction[16];
    StunNewTransactionId(transaction);
    int len = 0;
    byte* nomination = StunBuildCheckRequest(transaction, ra.usr, rb.usr, rb.pwd, 0x6EEA60FF, true, 0, true, false, &len);
    net->b.iceStunRecv(&net->b.rtpSocket, net->a.localAddr, net->a.localRtpPort, net->b.localRtpPort, net->b.localAddr,
                       nomination, len, 0);
    free(nomination);
    net->Deliver();
    net->b.Connect(&ra, false, false);
    net->a.claim = false;
    net->a.Connect(&rb, true, false);
    ASSERT_TRUE(net->Run([&] { return net->b.connectedCalls > 0; }, 60000));
    EXPECT_TRUE(answered.count(std::string((const char*)transaction, 16))) << "the nomination got no answer";
    ASSERT_FALSE(net->b.verdict.Failed());
    EXPECT_FALSE(net->b.verdict.controlling);
    EXPECT_TRUE(sameAddr(net->b.verdict.remote, net->a.localAddr));
}

// After both concluded, the controlling peer checks from another of its addresses: a browser
// nominates every pair until it has chosen, then sends on the one it nominated last. The check
// is answered; a nomination moves b's pair to its sender (reported from a later pass), a plain
// check does not.
struct LateCheckCase {
    const char* name;
    bool nominates;
};

class IceLateCheck : public IceChecks, public testing::WithParamInterface<LateCheckCase> {};

TEST_P(IceLateCheck, IsAnsweredAndANominationMovesThePair)
{
    Start(false, true, true, false);
    ASSERT_TRUE(net->RunUntilConcluded());
    ASSERT_FALSE(net->b.verdict.Failed());
    IceCandidateRecord ra = IceNet::RecordOf(net->a), rb = IceNet::RecordOf(net->b);
    const str::ip_addr other = str::text_to_ip("127.0.0.9", nullptr, nullptr);
    net->b.out.clear();
    byte transaction[16];
    StunNewTransactionId(transaction);
    int len = 0;
    byte* check = StunBuildCheckRequest(transaction, ra.usr, rb.usr, rb.pwd, 0x6EEA60FF, true, net->a.TieBreaker(),
                                        GetParam().nominates, false, &len);
    net->b.iceStunRecv(&net->b.rtpSocket, other.b, 4100, net->b.localRtpPort, net->b.localAddr, check, len, 0);
    free(check);
    EXPECT_TRUE(net->b.moves.empty()) << "the move was reported inside the call";
    bool answered = false;
    for (const IceDatagram& d : net->b.out)
        answered |= d.data.size() > 20 && d.data[0] == (STUN_BINDING_RESPONSE >> 8) &&
                    d.data[1] == (STUN_BINDING_RESPONSE & 0xFF) && !memcmp(d.data.data() + 4, transaction, 16) &&
                    sameAddr(d.to, other.b) && d.port == 4100;
    EXPECT_TRUE(answered) << "the check got no success response";
    net->RunPosted();
    if (!GetParam().nominates) {
        EXPECT_TRUE(net->b.moves.empty());
        return;
    }
    ASSERT_EQ(net->b.moves.size(), 1u);
    EXPECT_TRUE(sameAddr(net->b.moves[0].remote, other.b));
    EXPECT_EQ(net->b.moves[0].remoteRtp, 4100);
    EXPECT_EQ(net->b.connectedCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(Ice, IceLateCheck,
                         testing::Values(LateCheckCase{"Nomination", true}, LateCheckCase{"PlainCheck", false}),
                         [](const testing::TestParamInfo<LateCheckCase>& i) { return std::string(i.param.name); });

// b gets a record naming an address a does not have: it learns a's real address from a's check
// as a peer-reflexive pair, checks it with the peer-reflexive priority and concludes on it; also
// when neither record has rtcp-mux, as agents without an RTCP component (data only) wait for no
// RTCP check.
TEST_F(IceChecks, PeerReflexivePairFromAnIncomingCheck)
{
    for (byte rtcpMux : {1, 0}) {
        SCOPED_TRACE(rtcpMux);
        delete net;
        net = new IceNet(mux);
        net->Gather(false);
        IceCandidateRecord ra = IceNet::RecordOf(net->a), rb = IceNet::RecordOf(net->b);
        ra.rtcpMux = rb.rtcpMux = rtcpMux;
        ra.candidates[0].addr[15] = 9;  // 127.0.0.9, where nobody listens
        u32 prflxPriority = 0;
        net->drop = [&](const IceDouble& from, const IceDatagram& d) {
            StunRequest req;
            if (&from == &net->b &&
                StunParseRequest(d.data.data(), (int)d.data.size(), "ufragA", "ufragB", ra.pwd, false, &req) == 0 &&
                sameAddr(d.to, net->a.localAddr))
                prflxPriority = req.priority;
            return false;
        };
        net->a.Connect(&rb, true, false);
        net->b.Connect(&ra, false, false);
        ASSERT_TRUE(net->RunUntilConcluded());
        ASSERT_FALSE(net->b.verdict.Failed());
        EXPECT_TRUE(sameAddr(net->b.verdict.remote, net->a.localAddr));
        EXPECT_EQ(net->b.verdict.remoteRtp, 4000);
        EXPECT_EQ(prflxPriority, 0x6EEA60FFu);
        EXPECT_TRUE(net->Logged("send request to PRFLX"));
    }
}

// A controlled agent whose pair works but is never nominated waits once, 2 s (3.5 s slow), after
// its last check and then fails.
struct WaitCase {
    const char* name;
    bool slow;
    long wait;
};

class IceControlledWait : public IceChecks, public testing::WithParamInterface<WaitCase> {};

TEST_P(IceControlledWait, FailsAfterTheWait)
{
    net->b.stunSlow = GetParam().slow;
    net->a.claim = false;  // a never nominates
    Start(false, false, true, false);
    long waitStarted = -1;
    ASSERT_TRUE(net->Run(
        [&] {
            if (waitStarted < 0 && net->Logged("No more checks, wait 2s")) waitStarted = net->now;
            return net->b.connectedCalls > 0;
        },
        60000));
    EXPECT_TRUE(net->b.verdict.Failed());
    EXPECT_FALSE(net->b.verdict.controlling);
    ASSERT_GE(waitStarted, 0);
    EXPECT_EQ(net->now - waitStarted, GetParam().wait);
    EXPECT_TRUE(net->Logged("Conclusion FAILED"));
}

INSTANTIATE_TEST_SUITE_P(Ice, IceControlledWait,
                         testing::Values(WaitCase{"Standard", false, 2000}, WaitCase{"Slow", true, 3500}),
                         [](const testing::TestParamInfo<WaitCase>& i) { return std::string(i.param.name); });

// The verdict comes from a later loop pass; an abort before that pass drops it, and leaves the
// agent gathered, ready for the next Connect.
TEST_F(IceChecks, AbortBeforeTheVerdictsPassDropsIt)
{
    Start(false, false, true, false);
    net->runPosted = false;
    ASSERT_TRUE(net->Run([&] { return net->a.State() == IceState::Concluded; }, 60000));
    EXPECT_EQ(net->a.connectedCalls, 0);
    net->a.iceAbortConnect(2);
    net->runPosted = true;
    net->RunPosted();
    EXPECT_EQ(net->a.connectedCalls, 0);
    EXPECT_EQ(net->a.State(), IceState::Gathered);
    // A new Connect from there concludes again.
    IceCandidateRecord rb = IceNet::RecordOf(net->b);
    net->b.iceAbortConnect(1);
    IceCandidateRecord ra = IceNet::RecordOf(net->a);
    net->a.Connect(&rb, true, false);
    net->b.Connect(&ra, false, false);
    ASSERT_TRUE(net->RunUntilConcluded());
    EXPECT_FALSE(net->a.verdict.Failed());
}

// A lite peer makes a controlled agent controlling.
TEST_F(IceChecks, LitePeerMakesTheAgentControlling)
{
    net->Gather(false);
    IceCandidateRecord rb = IceNet::RecordOf(net->b);
    rb.lite = 1;
    net->a.Connect(&rb, false, false);
    net->RunPosted();
    EXPECT_TRUE(net->a.Controlling());
    EXPECT_TRUE(net->Logged("Peer is a lite implementation, set role to controlling"));
}

} // namespace
