#include "platform/log/platform_log.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

TEST(PlatformLog, KeepsRecentLinesWithGrowingIdentifiers)
{
    uint64_t first = PlatformLogNextId();
    time_t before = time(nullptr);
    PlatformLog("line %i of %s", 1, "two");
    PlatformLogLine("second", 6);
    std::vector<PlatformLogMessage> lines = PlatformLogRead(first);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].id, first);
    EXPECT_EQ(lines[0].text, "line 1 of two");
    EXPECT_EQ(lines[1].id, first + 1);
    EXPECT_EQ(lines[1].text, "second");
    EXPECT_GE(lines[0].seconds, before);
    // The log reads the precise clock; time() may read a coarse one that lags it by a tick.
    timespec after;
    clock_gettime(CLOCK_REALTIME, &after);
    EXPECT_LE(lines[0].seconds, after.tv_sec);
    EXPECT_LT(lines[0].nanoseconds, 1000000000);
    EXPECT_EQ(PlatformLogRead(first + 1).size(), 1u);
    EXPECT_TRUE(PlatformLogRead(first + 2).empty());
}

TEST(PlatformLog, LongLinesAndOnlyTheMostRecentAreKept)
{
    std::string big(5000, 'x');
    uint64_t first = PlatformLogNextId();
    PlatformLog("%s", big.c_str());
    EXPECT_EQ(PlatformLogRead(first)[0].text, big);
    for (size_t i = 0; i < platformLogKept + 10; i++) PlatformLog("filler %zu", i);
    std::vector<PlatformLogMessage> lines = PlatformLogRead(0);
    ASSERT_EQ(lines.size(), platformLogKept);
    EXPECT_EQ(lines.back().text, "filler " + std::to_string(platformLogKept + 9));
    EXPECT_EQ(lines.front().id + platformLogKept - 1, lines.back().id);
}
