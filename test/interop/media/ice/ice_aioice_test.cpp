// The agent against aioice on loopback, in both roles: our agent on 127.0.0.2 (handed to it by
// the local-address stand-in), aioice on 127.0.0.3 (its host-address discovery patched to it).
#include <gtest/gtest.h>

#include <string>

#include "test/interop/media/ice/aioice_fixture.h"

namespace {

struct RoleCase {
    const char* name;
    bool controlling;
    const char* peerRole;
};

class IceAioiceRoles : public IceAioice, public testing::WithParamInterface<RoleCase> {};

TEST_P(IceAioiceRoles, BothConcludeOnTheHostPair)
{
    const RoleCase& c = GetParam();
    Run({"--addr", "127.0.0.3", "--role", c.peerRole}, c.controlling);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(Connected(results[0], c.peerRole)) << results[0];
    ASSERT_FALSE(verdict.Failed());
    EXPECT_EQ(verdict.controlling, c.controlling);
    EXPECT_EQ(verdict.local.b[15], 2);
    EXPECT_EQ(verdict.remote.b[15], 3);
    EXPECT_TRUE(Has(lines, "Conclusion SUCCESS"));
    EXPECT_FALSE(Has(lines, "hublioPasswordOfTheIceTests")) << "our password was logged";
}

INSTANTIATE_TEST_SUITE_P(Ice, IceAioiceRoles,
                         testing::Values(RoleCase{"WeControl", true, "controlled"},
                                         RoleCase{"AioiceControls", false, "controlling"}),
                         [](const testing::TestParamInfo<RoleCase>& i) { return std::string(i.param.name); });

// Both start controlling, and each case makes sure which check meets the conflict first: the
// other side's checks go where nobody listens. With the largest tie-breaker aioice answers our
// check with 487, we switch, and aioice reaches us through the peer-reflexive pair our next check
// shows it. With 0 we answer aioice's check with 487, it switches, and we reach it through the
// peer-reflexive pair its next check shows us.
struct ConflictCase {
    const char* name;
    const char* tieBreaker;
    bool weEndControlling;
};

class IceAioiceConflict : public IceAioice, public testing::WithParamInterface<ConflictCase> {};

TEST_P(IceAioiceConflict, Answer487AndOneSwitches)
{
    const ConflictCase& c = GetParam();
    Options o;
    auto nowhere = [](IceCandidateRecord& r) { r.candidates[0].addr[15] = 9; };
    if (c.weEndControlling) o.spoil = nowhere;
    else o.spoilOffer = nowhere;
    Run({"--addr", "127.0.0.3", "--role", "controlling", "--tie-breaker", c.tieBreaker}, true, o);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(Connected(results[0], c.weEndControlling ? "controlled" : "controlling")) << results[0];
    ASSERT_FALSE(verdict.Failed());
    EXPECT_EQ(verdict.controlling, c.weEndControlling);
    if (c.weEndControlling) {
        EXPECT_GE(conflictsSent, 1);
        EXPECT_TRUE(Has(lines, "Role conflict detected, indicate and stay controlling"));
    } else {
        EXPECT_GE(conflictsReceived, 1);
        EXPECT_TRUE(Has(lines, "iceSwitchRole from controlling to controlled"));
    }
}

INSTANTIATE_TEST_SUITE_P(Ice, IceAioiceConflict,
                         testing::Values(ConflictCase{"AioiceWins", "18446744073709551615", false},
                                         ConflictCase{"WeWin", "0", true}),
                         [](const testing::TestParamInfo<ConflictCase>& i) { return std::string(i.param.name); });

// The order of a call whose answerer checks early: aioice, controlled, checks before our Connect
// and gets 487 (both controlled then); it switches to controlling and checks again with
// USE-CANDIDATE, which reaches us controlling after our Connect. With aioice's tie-breaker the
// largest we switch to controlled, and that request must still get an answer (success, its
// nomination taken), not silence until aioice sends it again.
TEST_F(IceAioice, ANominationThatSwitchesOurRoleIsAnswered)
{
    Options o;
    o.offerBeforeConnect = true;
    Run({"--addr", "127.0.0.3", "--role", "controlled", "--tie-breaker", "18446744073709551615"}, true, o);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(Connected(results[0], "controlling")) << results[0];
    ASSERT_FALSE(verdict.Failed());
    EXPECT_FALSE(verdict.controlling);
    EXPECT_GE(conflictsSent, 1);
    ASSERT_TRUE(Has(lines, "Role conflict detected, try switch to controlled"));
    EXPECT_EQ(unansweredChecks, 0);
}

// aioice's offer names an address where nobody listens: our controlled agent learns aioice's
// real address from aioice's check and concludes on that peer-reflexive pair.
TEST_F(IceAioice, PeerReflexivePairLearnedFromAnIncomingCheck)
{
    Options o;
    o.spoil = [](IceCandidateRecord& r) { r.candidates[0].addr[15] = 9; };
    Run({"--addr", "127.0.0.3", "--role", "controlling"}, false, o);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(Connected(results[0], "controlling")) << results[0];
    ASSERT_FALSE(verdict.Failed());
    EXPECT_EQ(verdict.remote.b[15], 3);
    EXPECT_TRUE(Has(lines, "send request to PRFLX"));
}

// aioice controls but never nominates: our controlled agent checks its pair, waits once and
// fails.
TEST_F(IceAioice, ControlledAgentFailsAfterItsWait)
{
    Run({"--addr", "127.0.0.3", "--role", "controlling", "--never-nominate"}, false);
    EXPECT_TRUE(verdict.Failed());
    EXPECT_TRUE(Has(lines, "No more checks, wait 2s"));
    EXPECT_TRUE(Has(lines, "Conclusion FAILED"));
}

} // namespace
