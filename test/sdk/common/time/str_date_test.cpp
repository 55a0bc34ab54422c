// Date texts that the parsers refuse, and the small utilities.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cmath>
#include <cstring>

#include "sdk/common/time/small_utils.h"
#include "sdk/common/time/str_date.h"
#include "sdk/common/time/time_clock.h"

namespace {

const i64 kRfcExample = 784111777; // Sun, 06 Nov 1994 08:49:37 GMT

int Format(char* out, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = str_vsprintf(out, fmt, args);
    va_end(args);
    return n;
}

}

TEST(StrDate, TheThreeWebFormsOfOneMoment)
{
    EXPECT_EQ(str::parse_rfc1123("Sun, 06 Nov 1994 08:49:37 GMT"), kRfcExample);
    EXPECT_EQ(str::parse_rfc850("Sunday, 06-Nov-94 08:49:37 GMT"), kRfcExample);
    EXPECT_EQ(str::parse_asctime("Sun Nov  6 08:49:37 1994"), kRfcExample);
    char out[32];
    EXPECT_EQ(str::iso8601(kRfcExample, out, sizeof(out)), 20);
    EXPECT_STREQ(out, "1994-11-06T08:49:37Z");
    EXPECT_EQ(str::parse_iso8601("1994-11-06T08:49:37Z"), kRfcExample);
    EXPECT_EQ(str::parse_iso8601("1994-11-06T09:49:37+01:00"), kRfcExample);
    EXPECT_EQ(str::parse_iso8601("1994-11-06T09:49:37Z+0100"), kRfcExample);
    EXPECT_EQ(str::parse_iso8601("1994-11-06T03:19:37.5-05:30"), kRfcExample);
    memset(out, 'x', sizeof(out));
    time_rfc1123_ms(out, 29, kRfcExample * 1000);
    EXPECT_EQ(out[0], 'x') << "the text needs 30 bytes";
}

TEST(StrDate, RefusedTexts)
{
    const char* iso[] = {"", "1994-00-06T08:49:37Z", "1994-13-06T08:49:37Z", "1994-11-00T08:49:37Z",
                         "1994-11-31T08:49:37Z", "1994-11-06T24:00:00Z", "1994-11-06T08:60:00Z",
                         "1969-12-31T23:59:59Z", "1994-11-06T08:49Z", "1994-11-06T08:49:37+25:00",
                         "1994-11-06T08:49:37 trailing", "1994-11-06T08:49:37+0"};
    for (const char* text : iso) EXPECT_EQ(str::parse_iso8601(text), 0) << text;
    const char* web[] = {"Sun, 06 Nox 1994 08:49:37 GMT", "Sun, 32 Nov 1994 08:49:37 GMT",
                         "Sun, 06 Nov 1969 08:49:37 GMT", "Sun, 06 Nov 1994 24:49:37 GMT",
                         "Sun, 06 Nov 1994 08:60:37 GMT", "Sun, 06 Nov 1994 08:49", "Sun, 6x Nov 1994 08:49:37 GMT",
                         "Sun, 29 Feb 1995 08:49:37 GMT", nullptr};
    for (const char* text : web) EXPECT_EQ(str::parse_rfc1123(text), 0) << (text ? text : "null");
    EXPECT_EQ(str::parse_rfc850("Sunday, 06-Nov-1994 08:49:37 GMT"), kRfcExample) << "a four-digit year is kept";
    EXPECT_EQ(str::parse_asctime("Sun Nov  6 08:49:37"), 0);
}

TEST(StrDate, DayCountsAndFields)
{
    EXPECT_EQ(str::month_index("Dec"), 11);
    EXPECT_EQ(str::month_index("De"), 0);
    EXPECT_EQ(str::month_index("Foo"), 0);
    EXPECT_EQ(str::days_since_1970(1, 0, 70), 0);
    EXPECT_EQ(str::days_since_1970(1, 2, 72), 365 + 365 + 31 + 29);
    EXPECT_EQ(str::days_since_1970(6, 10, 94) * 86400 + 8 * 3600 + 49 * 60 + 37, kRfcExample);
    EXPECT_TRUE(str::valid_date(31, 12, 1970, 23, 59, 59));
    EXPECT_FALSE(str::valid_date(1, 1, 1969, 0, 0, 0));
    EXPECT_FALSE(str::valid_date(0, 1, 1970, 0, 0, 0));

    struct tm f;
    const char* end;
    EXPECT_TRUE(str::parse_dmy("6.11.1994-08:49:37 rest", &end, &f));
    EXPECT_STREQ(end, " rest");
    EXPECT_EQ(f.tm_mday, 6);
    EXPECT_EQ(f.tm_mon, 10);
    EXPECT_EQ(f.tm_year, 94);
    EXPECT_EQ(f.tm_sec, 37);
    i64 t;
    EXPECT_TRUE(time_from_utc_fields(&f, &t));
    EXPECT_EQ(t, kRfcExample);
    EXPECT_FALSE(str::parse_dmy("6-11-1994", &end, &f));
    f.tm_mday = 31;
    f.tm_mon = 1;
    EXPECT_FALSE(time_from_utc_fields(&f, &t)) << "February has no 31st";
    f.tm_mon = 0;
    f.tm_year = -1;
    EXPECT_FALSE(time_from_utc_fields(&f, &t));
    EXPECT_TRUE(time_utc_fields(kRfcExample * 1000, &f));
    EXPECT_EQ(f.tm_wday, 0);
}

TEST(SmallUtils, FixedPointLogarithms)
{
    EXPECT_EQ(log2_fixed(0), 0u);
    EXPECT_EQ(log2_fixed(1), 0u);
    EXPECT_EQ(log2_fixed(2), 0x1000000u);
    EXPECT_EQ(log2_fixed(3), 0x1000000u + (38336u << 8));   // entry 128, an exact table point
    EXPECT_EQ(log10_fixed(0), 0u);
    // Against the real logarithms: within the table's interpolation error.
    for (u32 x : {5u, 10u, 1000u, 12345u, 65535u, 1000000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        EXPECT_NEAR(log2_fixed(x) / 16777216.0, std::log2((double)x), 2e-5) << x;
        EXPECT_NEAR(log10_fixed(x) / 16777216.0, std::log10((double)x), 2e-5) << x;
    }
}

TEST(SmallUtils, TextsAndBuffers)
{
    char out[64];
    EXPECT_EQ(Format(out, "%i-%s", 42, "x"), 4);
    EXPECT_EQ(memcmp(out, "42-x", 4), 0);

    const char* rest;
    EXPECT_TRUE(str_prefix_lower("content-", "Content-Type", &rest));
    EXPECT_STREQ(rest, "Type");
    EXPECT_FALSE(str_prefix_lower("content", "Content-Type", nullptr));
    EXPECT_TRUE(str_prefix_lower("host", "HOST", nullptr));
    EXPECT_EQ(str_casecmp_upper("abc", "ABC"), 0);
    EXPECT_LT(str_casecmp_upper("ab", "abc"), 0);
    EXPECT_GT(str_casecmp_upper("abd", "ABC"), 0);

    byte a[5] = {1, 2, 3, 4, 5}, b[6] = {9, 9, 9, 9, 9, 7};
    copy_words(b, a, 5);
    EXPECT_EQ(b[4], 5);
    EXPECT_EQ(b[5], 7) << "only the bytes asked for";
    zero_words(b, 5);
    EXPECT_EQ(b[4], 0);
    EXPECT_EQ(b[5], 7);

    byte src[40] = {200};
    memset(src + 1, 'q', 39);
    byte dst[32];
    pstr32_copy(dst, src);
    EXPECT_EQ(dst[0], 31) << "the length says what the 32 bytes hold";
    EXPECT_EQ(dst[31], 'q');
    const byte small[] = {2, 'h', 'i'};
    pstr32_copy(dst, small);
    EXPECT_EQ(dst[0], 2);
    EXPECT_EQ(dst[3], 0);
    pstr32_copy(dst, nullptr);
    EXPECT_EQ(dst[1], 0);
    pstr32_clear(dst);

    u32 word = 0x12345678;
    const SharedTagRecord* r = shared_tag_record(&word);
    EXPECT_EQ(r->tag, 0x3333);
    EXPECT_EQ(r->value, 0x12345678u);

    char now[40];
    time_local_text(now, sizeof(now));
    EXPECT_EQ(strlen(now), 26u);
    EXPECT_GT(time_now_us() / 1000000, 1500000000);
    EXPECT_GT(time_now_s(), 1500000000);
}
