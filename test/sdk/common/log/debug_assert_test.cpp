#include "sdk/common/log/debug_assert.h"

#include <gtest/gtest.h>

#include "sdk/common/log/debug.h"

static void Fails()
{
    ASSERT("unsupported thing");
}

TEST(DebugAssertDeathTest, LogsTextFunctionAndLineThenAborts)
{
    EXPECT_DEATH(Fails(), "ASSERT: unsupported thing \\(Fails:[0-9]+\\)");
}

TEST(DebugAssertDeathTest, LoggedEvenWhileLoggingIsOff)
{
    EXPECT_DEATH(
        {
            Debug::Instance()->SetLogging(false);
            Fails();
        },
        "ASSERT: unsupported thing \\(Fails:[0-9]+\\)");
}
