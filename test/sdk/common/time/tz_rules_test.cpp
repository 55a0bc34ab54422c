// TZ rule strings at their edges; the whole tz database is compared with Python's zoneinfo in
// the interop tests.
#include <gtest/gtest.h>

#include "sdk/common/time/time_clock.h"
#include "sdk/common/time/tz_rules.h"

namespace {

const i64 kJan2020 = 1579046400;   // 2020-01-15 00:00 UTC
const i64 kJul2020 = 1594771200;   // 2020-07-15 00:00 UTC

}

TEST(TzRules, CentralEurope)
{
    TzRules tz;
    unsigned error = 99;
    ASSERT_TRUE(tz_parse("CET-1CEST,M3.5.0,M10.5.0/3", &tz, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(tz.count, 136u);
    EXPECT_EQ(tz.standardOffset, 3600);
    EXPECT_EQ(tz.daylightOffset, 7200);
    EXPECT_EQ(tz_offset(kJan2020, tz), 3600);
    EXPECT_EQ(tz_offset(kJul2020, tz), 7200);
    // 2020-03-29 01:00 UTC and 2020-10-25 01:00 UTC, the 51st year's pair.
    EXPECT_EQ(tz.transitions[100].start, 1585443600);
    EXPECT_EQ(tz.transitions[100].offset, 7200);
    EXPECT_EQ(tz.transitions[101].start, 1603587600);
    EXPECT_EQ(tz.transitions[101].offset, 3600);
    EXPECT_EQ(tz_offset(1585443599, tz), 3600);
    EXPECT_EQ(tz_offset(1585443600, tz), 7200);
    // Before the first transition and long after the last.
    EXPECT_EQ(tz_offset(-100000, tz), 3600);
    EXPECT_EQ(tz_offset(4000000000LL, tz), 3600);
    for (u32 i = 1; i < tz.count; i++) EXPECT_LT(tz.transitions[i - 1].start, tz.transitions[i].start);

    char text[32];
    EXPECT_EQ(time_format_local(text, sizeof(text), "%H:%M", kJul2020 * 1000 + 60000, tz), 5u);
    EXPECT_STREQ(text, "02:01");
    EXPECT_EQ(time_local_ms(kJan2020 * 1000, tz), (kJan2020 + 3600) * 1000);
}

TEST(TzRules, ZonesWithoutDaylightSavingAndTheSouth)
{
    TzRules tz;
    unsigned error;
    ASSERT_TRUE(tz_parse("EST5", &tz, &error));
    EXPECT_EQ(tz.count, 2u);
    EXPECT_EQ(tz_offset(kJan2020, tz), -18000);
    EXPECT_EQ(tz_offset(kJul2020, tz), -18000);
    ASSERT_TRUE(tz_parse("<+0530>-5:30", &tz, &error));
    EXPECT_EQ(tz_offset(kJul2020, tz), 19800);

    // The southern hemisphere: daylight saving time spans the turn of the year.
    ASSERT_TRUE(tz_parse("AEST-10AEDT,M10.1.0,M4.1.0/3", &tz, &error));
    EXPECT_EQ(tz_offset(kJan2020, tz), 39600);
    EXPECT_EQ(tz_offset(kJul2020, tz), 36000);
    EXPECT_EQ(tz_offset(10, tz), 39600);
    // Without a daylight offset it is one hour east of the standard one; Julian days skip Feb 29.
    ASSERT_TRUE(tz_parse("XST3XDT,J60/0,J300/0", &tz, &error));
    EXPECT_EQ(tz.daylightOffset, -7200);
    EXPECT_EQ(tz.transitions[4].start, 63072000 + 60 * 86400 + 10800);   // 1972-03-01 03:00 UTC
}

TEST(TzRules, MalformedTextsAndRules)
{
    struct Case {
        const char* text;
        unsigned error;
    } cases[] = {
        {"ES5", 2},                         // a standard name of two letters
        {"EST", 3},                         // no offset
        {"EST5ED,M3.2.0,M11.1.0", 4},       // a daylight name of two letters
        {"EST5EDT", 7},                     // no rules
        {"EST5EDT,M3.2.0", 14},             // no end rule
        {"EST5EDT,M3.2.0,M11.1.0x", 22},    // text behind the end rule
        {"EST5EDT,M13.1.0,M11.1.0", 8},
        {"EST168", 3},
        {"<+1>1", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        TzRules tz;
        unsigned error = 99;
        EXPECT_FALSE(tz_parse(c.text, &tz, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    TzRules tz;
    EXPECT_FALSE(tz_parse(nullptr, &tz, nullptr));

    const char* bad[] = {"M13.1.0", "M3.6.0", "M3.0.0", "M3.1.7", "J366", "J0", "366", "M3.1", "M3.1.0/168", "M3.1.0/1:60"};
    for (const char* text : bad) {
        TzRule rule;
        EXPECT_EQ(tz_parse_rule(text, &rule), nullptr) << text;
    }
    TzRule rule;
    const char* text = "M3.5.0/-1:30";
    EXPECT_EQ(tz_parse_rule(text, &rule), text + 12);
    EXPECT_EQ(rule.time, -5400);
    EXPECT_EQ(tz_parse_rule("J365", &rule) != nullptr, true);
    EXPECT_EQ(rule.time, 7200);
    i32 seconds;
    EXPECT_NE(tz_parse_hms("167:59:60", &seconds), nullptr);
    EXPECT_EQ(seconds, 167 * 3600 + 59 * 60 + 60);
    EXPECT_EQ(tz_parse_hms("1:", &seconds), nullptr);
    EXPECT_NE(tz_parse_offset("-2:30", &seconds), nullptr);
    EXPECT_EQ(seconds, -9000);
}
