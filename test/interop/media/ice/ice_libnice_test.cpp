// The agent against libnice in this process (its GLib context pumped from our loop): RFC 5245
// mode in both roles, a lite libnice that makes our controlled agent controlling, and libnice's
// legacy (OC2007R2) mode, whose version attribute switches our agent to that STUN variant. Our agent
// on 127.0.0.2 from the local-address stand-in, libnice on 127.0.0.3.
#include <gtest/gtest.h>

#include <string>

#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/log/debug.h"
#include "test/interop/media/ice/loop_ice.h"
#include "test/interop/media/ice/nice_peer.h"
#include "test/sdk/common/logged_lines.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

struct NiceCase {
    const char* name;
    NiceCompatibility compat;
    bool niceControlling;
    bool lite;
    bool weControlling;  // the role we connect with
    bool weEndControlling;
};

class IceLibnice : public LoopTest, public testing::WithParamInterface<NiceCase> {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        Debug::Instance()->SetLogging(true);
        PlatformSetInterfaces({{"en0", "127.0.0.2"}});
    }
    void TearDown() override
    {
        PlatformUseRealInterfaces();
        LoopTest::TearDown();
    }

    LoggedLines logged;
};

TEST_P(IceLibnice, BothConcludeOnTheHostPair)
{
    const NiceCase& c = GetParam();
    std::string address = IceLocalAddress();
    ASSERT_EQ(address, "127.0.0.2");
    NicePeer nice(c.compat, c.niceControlling, c.lite, "127.0.0.3");
    LoopIce* agent = new LoopIce(mux, address.c_str(), "hublioUfrag", "hublioPasswordOfTheIceTests");
    IceCandidateRecord remote;
    SocketScript script(mux, 30);
    script
        .When(
            [&] {
                nice.Pump();
                return agent->bound && nice.gathered;
            },
            [&] { agent->Gather(); })
        .When(
            [&] {
                nice.Pump();
                return agent->initialized;
            },
            [&] {
                nice.Offer(&remote);
                remote.lite = c.lite;
                agent->Connect(&remote, c.weControlling, false);
                nice.Answer(agent->Local());
            })
        .When(
            [&] {
                nice.Pump();
                return agent->concluded && nice.Done();
            },
            [&] { agent->Close(); })
        .When(
            [&] {
                nice.Pump();
                return agent->closed;
            },
            nullptr);
    bool done = script.Run();
    std::string selected = nice.Selected();
    IceVerdict verdict = agent->verdict;
    bool legacy = agent->Legacy();
    bool switched = false;
    for (const std::string& line : logged.Take())
        switched |= line.find("iceSwitchToStunDraft2 STUN version from standard to microsoft") != std::string::npos;
    delete agent;
    ASSERT_TRUE(done) << "no outcome on both sides (libnice state " << nice.state << ")";
    EXPECT_EQ(nice.state, (guint)NICE_COMPONENT_STATE_READY);
    ASSERT_FALSE(verdict.Failed());
    EXPECT_EQ(verdict.controlling, c.weEndControlling);
    EXPECT_EQ(verdict.remote.b[15], 3);
    EXPECT_EQ(selected.rfind("127.0.0.3:", 0), 0u) << selected;
    EXPECT_NE(selected.find(" 127.0.0.2:"), std::string::npos) << selected;
    // The legacy peer's version attribute switched us to its STUN variant; nobody else does.
    bool legacyPeer = c.compat == NICE_COMPATIBILITY_OC2007R2;
    EXPECT_EQ(switched, legacyPeer);
    EXPECT_EQ(legacy, legacyPeer);
}

INSTANTIATE_TEST_SUITE_P(
    Ice, IceLibnice,
    testing::Values(NiceCase{"Rfc5245WeControl", NICE_COMPATIBILITY_RFC5245, false, false, true, true},
                    NiceCase{"Rfc5245LibniceControls", NICE_COMPATIBILITY_RFC5245, true, false, false, false},
                    NiceCase{"LitePeer", NICE_COMPATIBILITY_RFC5245, false, true, false, true},
                    NiceCase{"LegacyWeControl", NICE_COMPATIBILITY_OC2007R2, false, false, true, true},
                    NiceCase{"LegacyLibniceControls", NICE_COMPATIBILITY_OC2007R2, true, false, false, false}),
    [](const testing::TestParamInfo<NiceCase>& i) { return std::string(i.param.name); });

} // namespace
