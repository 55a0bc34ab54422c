// A session held against aioice past its consent-freshness limit: aioice checks consent every
// 4 to 6 s and gives up after six unanswered checks (about 30 s), so a pair still alive after
// 40 s shows that the concluded agent keeps answering on the selected pair.
#include "test/interop/media/ice/aioice_fixture.h"

namespace {

TEST_F(IceAioice, ConsentHeldForFortySeconds)
{
    expectedLines = 2;  // "connected", then "alive"
    Options o;
    o.seconds = 90;
    Run({"--addr", "127.0.0.3", "--role", "controlled", "--hold", "40"}, true, o);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(Connected(results[0], "controlled")) << results[0];
    EXPECT_EQ(results[1], "alive 1");
    ASSERT_FALSE(verdict.Failed());
    // aioice's consent checks, one every 4 to 6 s.
    EXPECT_GE(requestsAfterConclusion, 6);
}

} // namespace
