// The agent against libnice in this process (its GLib context pumped from our loop): RFC 5245
// mode in both roles, a lite libnice that makes our controlled agent controlling, and libnice's
// legacy (OC2007R2) mode, whose version attribute switches our agent to that STUN variant. Our agent
// on 127.0.0.2 from the local-address stand-in, libnice on 127.0.0.3.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "test/interop/media/ice/ice_interop_fixture.h"
#include "test/interop/media/ice/loop_ice_tcp.h"
#include "test/interop/media/ice/nice_peer.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

class IceLibniceTcp : public IceInteropTest {};

// What both sides ended with.
struct NiceOutcome {
    bool done = false;
    guint niceState = 0;  // when both had their outcome, before our close (which ends a TCP pair)
    std::string selected;  // libnice's pair then, "local remote"
    IceVerdict verdict = {};
    bool legacy = false;
    bool switched = false;  // we switched to the legacy STUN variant
};

// Our agent (deleted here) connecting with the role to the libnice peer, both run until each has
// its outcome.
NiceOutcome RunAgainst(IoMux* mux, LoggedLines& logged, NicePeer& nice, LoopIce* agent, bool controlling, bool lite)
{
    NiceOutcome out;
    IceCandidateRecord remote;
    auto pumped = [&nice](std::function<bool()> until) {
        return [&nice, until] {
            nice.Pump();
            return until();
        };
    };
    SocketScript script(mux, 30);
    script.When(pumped([&] { return agent->Ready() && nice.gathered; }), [&] { agent->GatherHost(); })
        .When(pumped([&] { return agent->initialized; }),
              [&] {
                  nice.Offer(&remote);
                  remote.lite = lite;
                  agent->Connect(&remote, controlling, false);
                  nice.Answer(agent->Local());
              })
        .When(pumped([&] { return agent->concluded && nice.Done(); }),
              [&] {
                  out.niceState = nice.state;
                  out.selected = nice.Selected();
                  agent->CloseAll();
              })
        .When(pumped([&] { return agent->AllClosed(); }), nullptr);
    out.done = script.Run();
    out.verdict = agent->verdict;
    out.legacy = agent->Legacy();
    for (const std::string& line : logged.Take())
        out.switched |= line.find("iceSwitchToStunDraft2 STUN version from standard to microsoft") != std::string::npos;
    delete agent;
    return out;
}

struct NiceCase {
    const char* name;
    NiceCompatibility compat;
    bool niceControlling;
    bool lite;
    bool weControlling;  // the role we connect with
    bool weEndControlling;
};

class IceLibnice : public IceInteropTest, public testing::WithParamInterface<NiceCase> {};

TEST_P(IceLibnice, BothConcludeOnTheHostPair)
{
    const NiceCase& c = GetParam();
    std::string address = IceLocalAddress();
    ASSERT_EQ(address, "127.0.0.2");
    NicePeer nice(c.compat, c.niceControlling, c.lite, "127.0.0.3");
    NiceOutcome o = RunAgainst(mux, logged, nice,
                               new LoopIce(mux, address.c_str(), "hublioUfrag", "hublioPasswordOfTheIceTests"),
                               c.weControlling, c.lite);
    ASSERT_TRUE(o.done) << "no outcome on both sides (libnice state " << nice.state << ")";
    EXPECT_EQ(o.niceState, (guint)NICE_COMPONENT_STATE_READY);
    ASSERT_FALSE(o.verdict.Failed());
    EXPECT_EQ(o.verdict.controlling, c.weEndControlling);
    EXPECT_EQ(o.verdict.remote.b[15], 3);
    EXPECT_EQ(o.selected.rfind("127.0.0.3:", 0), 0u) << o.selected;
    EXPECT_NE(o.selected.find(" 127.0.0.2:"), std::string::npos) << o.selected;
    // The legacy peer's version attribute switched us to its STUN variant; nobody else does.
    bool legacyPeer = c.compat == NICE_COMPATIBILITY_OC2007R2;
    EXPECT_EQ(o.switched, legacyPeer);
    EXPECT_EQ(o.legacy, legacyPeer);
}

INSTANTIATE_TEST_SUITE_P(
    Ice, IceLibnice,
    testing::Values(NiceCase{"Rfc5245WeControl", NICE_COMPATIBILITY_RFC5245, false, false, true, true},
                    NiceCase{"Rfc5245LibniceControls", NICE_COMPATIBILITY_RFC5245, true, false, false, false},
                    NiceCase{"LitePeer", NICE_COMPATIBILITY_RFC5245, false, true, false, true},
                    NiceCase{"LegacyWeControl", NICE_COMPATIBILITY_OC2007R2, false, false, true, true},
                    NiceCase{"LegacyLibniceControls", NICE_COMPATIBILITY_OC2007R2, true, false, false, false}),
    [](const testing::TestParamInfo<NiceCase>& i) { return std::string(i.param.name); });

// ICE-TCP: libnice with TCP candidates only opens a connection from its active candidate to our
// passive one; the checks run framed over it both ways. libnice signals its active candidate
// with port 0, which pairs with nothing here: its check comes from the connection's real port and
// makes the peer-reflexive pair both sides conclude on.
TEST_F(IceLibniceTcp, ActiveLibniceToOurPassiveCandidate)
{
    std::string address = IceLocalAddress();
    ASSERT_EQ(address, "127.0.0.2");
    NicePeer nice(NICE_COMPATIBILITY_RFC5245, true, false, "127.0.0.3", true);
    LoopIceTcp* agent = new LoopIceTcp(mux, address.c_str(), "hublioUfrag", "hublioPasswordOfTheIceTests");
    int frames = 0;
    u16 tcpPort = 0;
    agent->onInitialized = [&] { tcpPort = agent->tcpPort; };
    agent->onConcluded = [&] { frames = agent->framesIn; };
    NiceOutcome o = RunAgainst(mux, logged, nice, agent, false, false);
    ASSERT_TRUE(o.done) << "no outcome on both sides (libnice state " << nice.state << ")";
    EXPECT_EQ(o.niceState, (guint)NICE_COMPONENT_STATE_READY);
    ASSERT_FALSE(o.verdict.Failed());
    EXPECT_FALSE(o.verdict.controlling);
    EXPECT_EQ(o.verdict.localRtp, tcpPort);
    EXPECT_GE(frames, 2);
    EXPECT_NE(o.selected.find(" 127.0.0.2:" + std::to_string(tcpPort)), std::string::npos) << o.selected;
}

} // namespace
