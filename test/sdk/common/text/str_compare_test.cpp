#include "sdk/common/text/str_case_table.h"
#include "sdk/common/text/str_compare.h"
#include <gtest/gtest.h>
#include <string>

static int sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(StrCompare, CaseTable)
{
    struct Entry {
        u16 from, to;
    } entries[] = {
        {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'{', '{'}, {0xE0, 0xC0}, {0xF7, 0xF7}, {0xFE, 0xDE},
        {0xFF, 0x178}, {0xB5, 0xB5}, {0x101, 0x100}, {0x131, 0x130}, {0x138, 0x138}, {0x149, 0x149},
        {0x17A, 0x179}, {0x17F, 0x17F}, {0x430, 0x410}, {0x44F, 0x42F}, {0x450, 0x400}, {0x45F, 0x40F},
        {0x3B1, 0x3B1}, {0x7FF, 0x7FF},
    };
    for (const Entry& e : entries) EXPECT_EQ(str::case_table[e.from], e.to) << std::hex << e.from;
    for (unsigned c = 0; c < 0x800; c++) {
        u16 up = str::case_table[c];
        ASSERT_TRUE(up < 0x800 && str::case_table[up] == up) << std::hex << c;
        ASSERT_EQ(c < 0x80, up < 0x80) << "ASCII folds only into ASCII";
    }
}

TEST(StrCompare, Casecmp)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"\xC3\x84rger", "\xC3\xA4rger", 0},                         // Ärger, ärger
        {"ABC", "abc", 0},
        {"abc", "abd", -1},
        {"abc", "ab", 1},
        {"", "a", -1},
        {nullptr, "", 0},
        {"z", "\xC3\xA9", -1},                                       // ASCII before non-ASCII
        {"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8", 0}, // ПРИ, при
        {"\xC3\xBF", "\xC5\xB8", 0},                                 // ÿ, Ÿ
        {"\xC4\xB1", "\xC4\xB0", 0},                                 // ı, İ
        {"\xC3\x9F", "S", 1},                                        // ß has no fold
        {"\xCE\xB1", "\xCE\x91", 1},                                 // Greek is not folded
        {"\xE2\x82\xAC" "a", "\xE2\x82\xAC" "A", 0},                 // 3-byte by code point
        {"\xF0\x9F\x98\x80" "a", "\xF0\x9F\x98\x80" "A", 0},         // 4-byte by code point
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", -1},
        {"a\xFF" "B", "A\xFF" "b", -1},                              // bytes after an invalid one
        {"a\xE2\x82", "A\xE2\x82", 0},                               // cut sequence
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(str::casecmp(c.a, c.b)), c.sign) << (c.a ? c.a : "(null)") << " / " << c.b;
        EXPECT_EQ(sign(str::casecmp(c.b, c.a)), -c.sign) << c.b;
    }
    EXPECT_EQ(str::casecmp("a", "b"), -1);
    EXPECT_EQ(str::casecmp("\xC3\xA9", "a"), 0xC9 - 'A');
}

TEST(StrCompare, NCasecmpCountsBytesOfA)
{
    EXPECT_EQ(str::n_casecmp("abcX", "ABCy", 3), 0);
    EXPECT_NE(str::n_casecmp("abcX", "ABCy", 4), 0);
    EXPECT_EQ(str::n_casecmp("\xC3\x84rger", "\xC3\xA4rgerlich", 6), 0);
    EXPECT_EQ(str::n_casecmp("\xC3\x84", "\xC3\xA4", 1), 0);   // only the lead byte is in range
    EXPECT_EQ(str::n_casecmp("x", "y", 0), 0);
}

TEST(StrCompare, AsciiCasecmp)
{
    EXPECT_NE(str::ascii_casecmp("\xC3\x84rger", "\xC3\xA4rger"), 0);
    EXPECT_EQ(str::ascii_casecmp("\xC3\x84rger", "\xC3\x84RGER"), 0);
    EXPECT_EQ(str::ascii_casecmp("Content-Length", "content-length"), 0);
    EXPECT_EQ(str::ascii_casecmp("abc", "abcd"), -'d');
    EXPECT_GT(str::ascii_casecmp("abcd", "abc"), 0);
    EXPECT_EQ(str::ascii_casecmp("a", "B"), 'A' - 'B');
    EXPECT_EQ(str::ascii_casecmp(nullptr, "x"), -'x');

    EXPECT_EQ(str::n_ascii_casecmp("AB\0x", "ab\0x", 4), 0);   // runs past the terminator
    EXPECT_NE(str::n_ascii_casecmp("AB\0x", "ab\0y", 4), 0);
    EXPECT_EQ(str::n_ascii_casecmp("ABx", "aby", 2), 0);
    EXPECT_EQ(str::n_ascii_casecmp("x", "y", 0), 0);
}

TEST(StrCompare, ToLowerOnlyTouchesAsciiLetters)
{
    char text[] = "AbZ-09@[\xC3\x84";
    str::to_lower(text);
    EXPECT_STREQ(text, "abz-09@[\xC3\x84");
    str::to_lower(nullptr);
}

TEST(StrCompare, Copy)
{
    char out[8];
    EXPECT_EQ(str::copy("hello", out, 3), 2);
    EXPECT_STREQ(out, "he");
    EXPECT_EQ(str::copy("hi", out, sizeof(out)), 2);
    EXPECT_STREQ(out, "hi");
    EXPECT_EQ(str::copy(nullptr, out, sizeof(out)), 0);
    EXPECT_STREQ(out, "");
    out[0] = 'x';
    EXPECT_EQ(str::copy("abc", out, 0), 0);
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(str::copy("abc", nullptr, 4), 0);
}

TEST(StrCompare, Split)
{
    struct Case {
        const char* text;
        const char* sep;
        unsigned max;
        std::vector<std::string> parts;
    } cases[] = {
        {"a,b,,c", ",", 8, {"a", "b", "", "c"}},
        {"a,b,c", ",", 2, {"a", "b"}},            // every occurrence is cut, parts stop at max
        {"k: v: w", ": ", 8, {"k", "v", "w"}},
        {"a,b", nullptr, 8, {"a,b"}},
        {"a,b", "", 8, {"a,b"}},
        {"abc", ",", 8, {"abc"}},
        {",", ",", 8, {"", ""}},
        {"a,b", ",", 0, {}},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        char* parts[8] = {};
        unsigned n = str::split(text.data(), parts, c.max, c.sep);
        std::vector<std::string> got(parts, parts + n);
        EXPECT_EQ(got, c.parts) << c.text << " max " << c.max;
    }
}
