#include "sdk/common/debug_assert.h"

#include <gtest/gtest.h>

static void Fails()
{
    ASSERT("unsupported thing");
}

TEST(DebugAssertDeathTest, LogsTextFunctionAndLineThenAborts)
{
    EXPECT_DEATH(Fails(), "ASSERT: unsupported thing \\(Fails:[0-9]+\\)");
}
