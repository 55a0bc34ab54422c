// The shared check of results that arrive inside their call: a posted result passes, one made
// inside the call (also inside a nested call from a callback) is named.
#include "test/sdk/common/loop/no_result_inside_call.h"

#include <gtest/gtest.h>

#include "test/sdk/common/loop/loop_fixture.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

class NoResultInsideCallTest : public LoopTest {};

TEST_F(NoResultInsideCallTest, NamesOnlyTheResultsMadeInsideACall)
{
    NoResultInsideCall calls;
    Call later([&](void*) {
        calls.Result("Posted");
        calls.Call([&] { calls.Result("Nested"); });
    });
    calls.Call([&] {
        mux->PostExec(&later, nullptr);
        calls.Result("Early");
    });
    calls.Result("Outside");
    mux->RunExecs();

    testing::AssertionResult r = calls.NoneInside();
    EXPECT_FALSE(r);
    EXPECT_STREQ(r.message(), "reported inside the call that caused it: Early Nested");
    EXPECT_FALSE(calls.InCall());
    EXPECT_TRUE(NoResultInsideCall().NoneInside());
}

}  // namespace
