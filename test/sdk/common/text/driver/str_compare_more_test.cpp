// Comparisons, prefixes, searches, wildcards and case changes at their edges.
#include <gtest/gtest.h>

#include <string>

#include "sdk/common/text/driver/str_case.h"
#include "sdk/common/text/driver/str_compare_more.h"
#include "sdk/common/text/driver/str_match.h"
#include "sdk/common/text/str_case_table.h"

namespace {

int Sign(int v)
{
    return v < 0 ? -1 : v > 0;
}

}

TEST(StrCompareMore, Utf8ThroughTheCallersTable)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Stra\xC3\x9F" "e", "STRA\xC3\x9F" "E", 0},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 0},       // été / ÉTÉ, the difference inside a character
        {"\xD0\xB6", "\xD0\x96", 0},                           // ж / Ж
        {"abc", "abd", -1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"\xE2\x82\xAC", "\xE2\x82\xAD", -1},                  // above U+07FF by code point
        {"a\xFF", "a\xFE", 1},                                 // invalid: plain bytes
        {nullptr, "a", -1},
        {nullptr, nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Sign(str::casecmp_utf8(c.a, c.b, str::case_table)), c.sign) << c.a << " " << c.b;
}

TEST(StrCompareMore, Ucs2AndLatin1)
{
    const u16 a[] = {0x430, 'b', 0}, A[] = {0x410, 'B', 0}, hi1[] = {0x2160, 0}, hi2[] = {0x2170, 0};
    EXPECT_NE(str::ucs2_cmp(a, A), 0);
    EXPECT_EQ(str::ucs2_casecmp(a, A), 0);
    EXPECT_NE(str::ucs2_casecmp(hi1, hi2), 0);          // above U+07FF nothing folds
    EXPECT_LT(str::ucs2_cmp(nullptr, a), 0);
    EXPECT_EQ(str::ucs2_cmp(nullptr, nullptr), 0);
    EXPECT_LT(str::n_ucs2_cmp(a, 1, a, 2), 0);
    EXPECT_EQ(str::n_ucs2_casecmp(a, 2, A, 2), 0);
    EXPECT_EQ(str::n_ucs2_casecmp_table(a, 2, A, 2, str::case_table), 0);

    EXPECT_EQ(str::casecmp_latin1("\xE9t\xE9", "\xC9T\xC9"), 0);
    EXPECT_LT(str::casecmp_latin1("a", "b"), 0);
    EXPECT_EQ(str::n_casecmp_latin1("abX", "ABy", 2), 0);
    EXPECT_GT(str::casecmp_latin1("a", nullptr), 0);
}

TEST(StrCompareMore, PositionsPrefixesAndSearch)
{
    EXPECT_EQ(str::diff_pos("abc", "abc"), -1);
    EXPECT_EQ(str::diff_pos("abc", "abd"), 2);
    EXPECT_EQ(str::diff_pos("ab", "abc"), 2);

    const char* rest = nullptr;
    EXPECT_TRUE(str::prefix("ab", "abc", &rest));
    EXPECT_STREQ(rest, "c");
    EXPECT_FALSE(str::prefix("ab", "abc", nullptr));
    EXPECT_TRUE(str::prefix("ab", "ab", nullptr));
    EXPECT_FALSE(str::prefix("abc", "ab", &rest));
    EXPECT_TRUE(str::prefix_casecmp("Content-", "content-type", &rest));
    EXPECT_STREQ(rest, "type");
    EXPECT_FALSE(str::prefix_casecmp("\xC3\xA9", "\xC3\x89", nullptr));   // only ASCII folds

    const char* text = "Hello World";
    EXPECT_EQ(str::find_casecmp(text, "WORLD"), text + 6);
    EXPECT_EQ(str::find_casecmp(text, "worlds"), nullptr);
    EXPECT_EQ(str::find_casecmp("ab", "abc"), nullptr);
}

TEST(StrMatch, WildcardsAndTheLiteralStar)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool utf8;
        bool bytes;
    } cases[] = {
        {"a*c", "abbbc", true, true},
        {"a*c", "abd", false, false},
        {"*", "", true, true},
        {"**", "xyz", true, true},
        {"", "", true, true},
        {"", "a", false, false},
        {"a\\2ab", "a*b", true, true},
        {"a\\2Ab", "axb", false, false},
        {"*\\2a", "ab*", true, true},
        {"\xC3\xA9*", "\xC3\x89t\xC3\xA9", true, false},     // É matches é only character-wise
        {"\xE9*", "\xC9t", false, true},                      // Latin-1 bytes
        {"\xFF", "x", false, false},                           // ÿ is no x
        {"a\xFF", "a\xFE", false, false},                      // invalid bytes match only themselves
        {"a*\xFF", "abc\xFF", true, true},
    };
    for (const Case& c : cases) {
        std::string p = c.pattern, t = c.text;
        EXPECT_EQ(str::match_utf8(p.data(), p.data() + p.size(), t.data(), t.data() + t.size()), c.utf8) << p << " " << t;
        EXPECT_EQ(str::match_utf8_n(p.data(), (int)p.size(), t.data(), (int)t.size()), c.utf8) << p << " " << t;
        EXPECT_EQ(str::match(p.data(), p.data() + p.size(), t.data(), t.data() + t.size()), c.bytes) << p << " " << t;
        EXPECT_EQ(str::match_n(p.data(), (int)p.size(), t.data(), (int)t.size()), c.bytes) << p << " " << t;
    }
}

TEST(StrCase, AsciiAndLatin1)
{
    char s[] = "abc\xE9Z";
    str::to_upper(s);
    EXPECT_STREQ(s, "ABC\xE9Z");
    str::n_to_lower(s, 2);
    EXPECT_STREQ(s, "abC\xE9Z");
    str::n_to_upper(s, 1);
    EXPECT_STREQ(s, "AbC\xE9Z");
    EXPECT_EQ(str::char_to_lower('Q'), 'q');
    EXPECT_EQ(str::char_to_upper('{'), '{');
    for (int c = 0; c < 256; c++) {
        byte lower = str::char_lower_latin1((byte)c);
        byte upper = str::char_upper_latin1((byte)c);
        if (lower != c) {
            EXPECT_EQ(str::char_upper_latin1(lower), c) << c;
        }
        if (upper != c) {
            EXPECT_EQ(str::char_lower_latin1(upper), c) << c;
        }
    }
    EXPECT_EQ(str::char_upper_latin1(0xFF), 0xFF);
    EXPECT_EQ(str::char_upper_latin1(0xE9), 0xC9);
    EXPECT_EQ(str::char_lower_latin1(0xD7), 0xD7);
}
